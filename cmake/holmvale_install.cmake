# Install rules. `cmake --install build [--prefix P]` (DESTDIR honoured) and
# the package lay Holmvale out as a Linux desktop expects:
#   bin/                                 holmvale, holmvale-setup, hvtool
#   share/holmvale/                      Holmvale.hlp
#   share/applications/                  holmvale.desktop
#   share/metainfo/                      the AppStream metainfo
#   share/icons/hicolor/*/apps/          holmvale.svg and PNGs rendered from it
#   share/man/man1/                      the manual pages, gzipped
#   share/bash-completion/completions/   hvtool
#   share/doc/holmvale/                  copyright, changelog.gz
# The programs find their files relative to their own directory (see
# src/platform/win/program_files.h), so the two relative paths from bin/
# are compiled in from here.
include(GNUInstallDirs)

set(HV_APP_ID "org.holmvale.holmvale" CACHE STRING "The AppStream component id")
set(HV_INSTALL_DATADIR ${CMAKE_INSTALL_DATADIR}/holmvale)
set(HV_INSTALL_HELPERDIR ${CMAKE_INSTALL_LIBEXECDIR}/holmvale)
# Directories made by the install are 755 whatever the umask.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

file(RELATIVE_PATH hv_data_from_bin ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_DATADIR}/holmvale)
file(RELATIVE_PATH hv_helper_from_bin ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBEXECDIR}/holmvale)
set_source_files_properties(src/platform/win/program_files.cpp DIRECTORY src PROPERTIES COMPILE_DEFINITIONS
    "HV_INSTALLED_DATA_DIR=\"${hv_data_from_bin}\";HV_INSTALLED_HELPER_DIR=\"${hv_helper_from_bin}\"")

install(TARGETS holmvale holmvale-setup hvtool RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES resources/help/Holmvale.hlp DESTINATION ${HV_INSTALL_DATADIR})

install(FILES resources/desktop/holmvale.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

# The release the metadata names is the changelog's latest entry, which
# must be the project's version.
file(STRINGS resources/debian/changelog hv_changelog)
list(GET hv_changelog 0 hv_release_line)
string(REGEX MATCH "^holmvale \\(([^)]+)\\)" _ "${hv_release_line}")
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "resources/debian/changelog's latest entry is for ${CMAKE_MATCH_1}, "
                      "the project's version is ${PROJECT_VERSION}: add an entry for it")
endif()
list(FILTER hv_changelog INCLUDE REGEX "^ -- ")
list(GET hv_changelog 0 hv_signature)
string(REGEX MATCH ", ([0-9]+) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) " _ "${hv_signature}")
set(hv_months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(FIND hv_months "${CMAKE_MATCH_2}" hv_month)
math(EXPR hv_month "${hv_month} + 1" OUTPUT_FORMAT DECIMAL)
if(hv_month LESS 10)
  set(hv_month 0${hv_month})
endif()
set(hv_day ${CMAKE_MATCH_1})
if(hv_day LESS 10)
  set(hv_day 0${hv_day})
endif()
set(HV_RELEASE_DATE ${CMAKE_MATCH_3}-${hv_month}-${hv_day})
configure_file(resources/desktop/holmvale.metainfo.xml.in ${CMAKE_BINARY_DIR}/share/${HV_APP_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/share/${HV_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES resources/completion/hvtool DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)

# The icon: the drawing itself, and the usual fixed sizes rendered from it.
set(hv_icon_svg ${CMAKE_SOURCE_DIR}/resources/icons/holmvale.svg)
install(FILES ${hv_icon_svg} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
find_program(RSVG_CONVERT rsvg-convert)
if(RSVG_CONVERT)
  set(hv_icon_pngs)
  foreach(size 16 22 24 32 48 64 128 256)
    set(png ${CMAKE_BINARY_DIR}/share/icons/${size}x${size}/holmvale.png)
    add_custom_command(OUTPUT ${png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/share/icons/${size}x${size}
      COMMAND ${RSVG_CONVERT} --width=${size} --height=${size} --output=${png} ${hv_icon_svg}
      DEPENDS ${hv_icon_svg} VERBATIM)
    list(APPEND hv_icon_pngs ${png})
    install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
  add_custom_target(hv_icons ALL DEPENDS ${hv_icon_pngs})
else()
  message(WARNING "rsvg-convert (librsvg2-bin) not found: only the scalable icon is installed")
endif()

# Manual pages and the changelog, gzipped as Debian wants them (-n: no name
# or time stamp inside, so the same text always gives the same bytes).
find_program(GZIP gzip REQUIRED)
function(hv_gzipped out source)
  get_filename_component(name ${source} NAME)
  set(gz ${CMAKE_BINARY_DIR}/share/gz/${name}.gz)
  add_custom_command(OUTPUT ${gz}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/share/gz
    COMMAND ${GZIP} -9nc ${source} > ${gz}
    DEPENDS ${source})
  set(${out} ${gz} PARENT_SCOPE)
endfunction()

set(hv_gzipped_files)
foreach(page holmvale.1 holmvale-setup.1 hvtool.1)
  hv_gzipped(gz ${CMAKE_SOURCE_DIR}/docs/man/${page})
  install(FILES ${gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  list(APPEND hv_gzipped_files ${gz})
endforeach()
hv_gzipped(gz ${CMAKE_SOURCE_DIR}/resources/debian/changelog)
install(FILES resources/debian/copyright ${gz} DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/holmvale)
list(APPEND hv_gzipped_files ${gz})
add_custom_target(hv_gzipped ALL DEPENDS ${hv_gzipped_files})
