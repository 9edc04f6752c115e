# Source lists are gathered per folder, so adding a file to a folder needs no
# edit here; CONFIGURE_DEPENDS makes the build notice new files.
function(hv_sources out)
  set(all)
  foreach(dir IN LISTS ARGN)
    file(GLOB found CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
    list(APPEND all ${found})
  endforeach()
  set(${out} ${all} PARENT_SCOPE)
endfunction()

# One test binary per folder of tests/. QT selects the widget test main (one
# QApplication on the offscreen platform); otherwise GoogleTest's own main.
function(hv_test_folder dir)
  cmake_parse_arguments(T "QT" "" "LIBS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  string(REPLACE "/" "_" name "test_${dir}")
  add_executable(${name} ${srcs})
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  if(T_QT)
    target_link_libraries(${name} PRIVATE ${T_LIBS} hv_test_support_qt GTest::gmock)
  else()
    target_link_libraries(${name} PRIVATE ${T_LIBS} hv_test_support GTest::gmock GTest::gtest_main)
  endif()
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  add_test(NAME ${name} COMMAND ${name})
  # The desktop's shared directories point at a place that holds only the
  # system's MIME type database (what kind of file a name is), so no test
  # sees the applications, MIME defaults or menus installed on the machine;
  # a test that needs a desktop builds its own and points there.
  set(hv_no_desktop ${CMAKE_BINARY_DIR}/tests/no-desktop)
  if(NOT EXISTS ${hv_no_desktop}/share/mime)
    file(MAKE_DIRECTORY ${hv_no_desktop}/share ${hv_no_desktop}/etc)
    file(CREATE_LINK /usr/share/mime ${hv_no_desktop}/share/mime SYMBOLIC)
  endif()
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;HV_BIN_DIR=${CMAKE_BINARY_DIR}/bin;HV_SOURCE_DIR=${CMAKE_SOURCE_DIR};XDG_DATA_DIRS=${hv_no_desktop}/share;XDG_CONFIG_DIRS=${hv_no_desktop}/etc"
    TIMEOUT 600)
endfunction()
