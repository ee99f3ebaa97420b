# `make package`: one Debian package of the installed tree under /usr. Its
# dependencies are those of the shared libraries (dpkg-shlibdeps) and the
# few the programs load at run time.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tracker)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Tracker maintainers <tracker@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "Optical coordinate-measuring system: tracker server, operator's program, C APIs")
set(CPACK_PACKAGE_DESCRIPTION
  "The tracker server Brevd, the operator's program Korvo, the settings and stylus\n\
configuration programs, the install handler, the client C APIs with their\n\
headers, pkg-config and CMake files, the host plug-ins, and the simulated\n\
camera head and probe with their data.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, not linked: the fonts of the windows, Mesa's EGL and
# its drivers for the 3D views, Qt's X11 platform.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core, libegl-mesa0, libgl1-mesa-dri, libqt6gui6")
set(CPACK_DEBIAN_COMPRESSION_TYPE gzip)
include(CPack)
