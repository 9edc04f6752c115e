# The Debian package, built from the install rules by `cpack -G DEB` (see
# scripts/package.sh): everything under /usr, binaries stripped, run-time
# dependencies of the programs computed by dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME holmvale)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Holmvale developers")
set(CPACK_PACKAGE_CONTACT "Holmvale maintainers <maintainers@users.noreply.c-seed-c67c9c7a.example>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "file manager in the classic 16-bit desktop style")
# The extended description: CPack indents its lines and writes an empty
# line as the paragraph mark " .".
set(CPACK_PACKAGE_DESCRIPTION "Holmvale shows the machine as drives A: to Z: in one window and browses
drives and directories as a row of columns. Favourite icons live on a
shelf, and icons dragged onto directory and drive icons copy or move whole
trees. Floppy drives hold disk image files with a real FAT12 file system,
which Holmvale copies, formats and labels.

The package also holds holmvale-setup, which installs the program into a
directory of the user's choice and makes a program group in the
application menu, and hvtool, the file manager's core and disk tools on
the command line.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What no library link shows: Qt's platform plugins (the X11 one for the
# window, the minimal one for hvtool), xdg-open for the menu's help item,
# fusermount3 to serve the image drives to other programs,
# lp for printing.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, fuse3")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "cups-client, mtools, dosfstools")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
