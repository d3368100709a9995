# What the Linux package adds to the program's own install rules (platform/linux/qt), and the Debian
# package made from them with CPack (`cpack -G DEB` in a release build; scripts/package does it).
#
# CPack rather than debian/ with dpkg-buildpackage: the package's version then comes from project()
# with nothing to keep in step, the package holds exactly what `cmake --install` installs (which
# tests/linux/e2e/install.sh checks), and no second build system is needed. What debhelper would do
# is done here: binaries stripped, change log and manual page gzipped, the copyright file, and the
# dependencies from dpkg-shlibdeps. lintian finds no error and no warning in the package, so it needs
# no overrides (tests/packaging/deb.sh keeps it so); --pedantic adds one informational tag,
# binary-has-unneeded-section .comment: CPack strips with plain strip, which keeps the compiler's
# one-line note, a few bytes that nothing reads.
include(GNUInstallDirs)
set(_in ${PROJECT_SOURCE_DIR}/packaging)
set(_out ${CMAKE_BINARY_DIR}/packaging)

configure_file(${_in}/murello.1.in ${_out}/murello.1 @ONLY)
configure_file(${_in}/org.example.murello.metainfo.xml.in ${_out}/org.example.murello.metainfo.xml @ONLY)
configure_file(${_in}/debian/changelog.in ${_out}/changelog @ONLY)
# -n: no name or time in the gzip header, so the same sources give the same package.
add_custom_command(OUTPUT ${_out}/murello.1.gz ${_out}/changelog.gz
                   COMMAND gzip -9nkf murello.1 changelog
                   DEPENDS ${_out}/murello.1 ${_out}/changelog
                   WORKING_DIRECTORY ${_out})
add_custom_target(murello_packaging_files ALL DEPENDS ${_out}/murello.1.gz ${_out}/changelog.gz)

install(FILES ${_out}/murello.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${_out}/org.example.murello.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${_out}/changelog.gz ${_in}/debian/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/murello)

# The image library opens GraphicsMagick and libtiff itself when a picture first needs them, so no
# binary names them and dpkg-shlibdeps would miss them. This probe, built but never installed, is
# linked to exactly those sonames (the library's own GRAVLET_*_LIBRARY definitions) and nothing else;
# dpkg-shlibdeps reads their packages off it at packaging time.
set(_dlopened)
if(TARGET gravlet)
  get_target_property(_definitions gravlet COMPILE_DEFINITIONS)
  foreach(_definition IN LISTS _definitions)
    if(_definition MATCHES "^GRAVLET_[A-Z]+_LIBRARY=\"(.+)\"$")
      list(APPEND _dlopened "-l:${CMAKE_MATCH_1}")
    endif()
  endforeach()
endif()
if(_dlopened)
  add_library(murello_dlopen_probe SHARED ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  target_link_options(murello_dlopen_probe PRIVATE -nostdlib LINKER:--no-as-needed ${_dlopened})
  set(MURELLO_DLOPEN_PROBE $<TARGET_FILE:murello_dlopen_probe>)
else()
  set(MURELLO_DLOPEN_PROBE)
endif()
file(WRITE ${_out}/shlibdeps/debian/control "Source: murello\n\nPackage: murello\nArchitecture: any\n")
configure_file(${CMAKE_CURRENT_LIST_DIR}/MurelloCPackProject.cmake.in ${_out}/CPackProject.cmake.in @ONLY)
file(GENERATE OUTPUT ${_out}/CPackProject.cmake INPUT ${_out}/CPackProject.cmake.in)

set(CPACK_PACKAGE_NAME murello)
set(CPACK_PACKAGE_VERSION ${MURELLO_VERSION})
set(CPACK_PACKAGE_VENDOR "The Murello developers")
set(CPACK_PACKAGE_CONTACT "The Murello developers <hello@murello.example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "tray wallpaper rotator for a folder of pictures")
set(CPACK_PACKAGE_DESCRIPTION
    "Murello sits in the tray and shows the pictures of a folder, optionally with
its subfolders, one by one as the desktop wallpaper, at the interval you
choose: centred, tiled, fitted to the screen or centred in the work area.
It reads BMP, GIF, JPEG, TIFF, PCX and Targa pictures and shortcuts to them,
backs up your own wallpaper and gives it back when you ask, and can start at
logon. It sets the wallpaper of GNOME, KDE Plasma, Xfce, MATE, Cinnamon, sway
and plain X11.")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://murello.example.org/)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt's Wayland plugin: tray and dialogs on a Wayland session without Xwayland.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS qt6-wayland)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
    GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_PROJECT_CONFIG_FILE ${_out}/CPackProject.cmake)
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR}/packages)
include(CPack)
