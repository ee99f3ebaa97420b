# `make package`: one Debian package of the installed tree under /usr. Its
# dependencies are those of the shared libraries and the few the programs
# load at run time.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${TRACKER_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# The project's developers have no address to give (the override of
# cmake/debian/lintian-overrides says so).
set(CPACK_PACKAGE_CONTACT "Tracker developers")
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
# Loaded at run time, not linked: the fonts of the windows, Mesa's EGL and
# its drivers for the 3D views, Qt's X11 platform.
set(loaded_depends "fonts-dejavu-core, libegl-mesa0, libgl1-mesa-dri, libqt6gui6")
# Linked: what dpkg-shlibdeps gives for the package's programs and libraries
# on this Debian release, listed by hand, since dpkg-shlibdeps takes most of
# the package's build time. TRACKER_CHECK_DEPENDS=1 has the package test
# compare the list with dpkg-shlibdeps's; -DTRACKER_PACKAGE_SHLIBDEPS=ON takes
# dpkg-shlibdeps's list instead.
set(linked_depends "libboost-filesystem1.74.0 (>= 1.74.0+ds1), libboost-iostreams1.74.0 (>= 1.74.0+ds1), \
libboost-program-options1.74.0 (>= 1.74.0+ds1), libboost-regex1.74.0-icu72, \
libboost-serialization1.74.0 (>= 1.74.0+ds1), libc6 (>= 2.35), libcminpack1 (>= 1.1.3), libduktape207 (>= 2.0.3), \
libegl1, libgcc-s1 (>= 3.4), libglu1-mesa | libglu1, liblapack3 | liblapack.so.3, liblog4cplus-2.0.5 (>= 2.0.8), \
libnettle8, libopengl0, libqt6core6 (>= 6.4.0), libqt6gui6 (>= 6.1.2), libqt6widgets6 (>= 6.3.0), \
libstdc++6 (>= 12), libtiff6 (>= 4.0.3)")
option(TRACKER_PACKAGE_SHLIBDEPS "Take the package's linked dependencies from dpkg-shlibdeps" OFF)
if(TRACKER_PACKAGE_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "${loaded_depends}")
else()
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "${loaded_depends}, ${linked_depends}")
endif()
# The package test's copy of the hand list.
file(WRITE ${PROJECT_BINARY_DIR}/package-linked-depends.txt "${linked_depends}\n")
set(CPACK_DEBIAN_COMPRESSION_TYPE gzip)
# The shlibs file of the public libraries, and ldconfig run by its trigger
# (cmake/debian/triggers): CPack's own shlibs would come with maintainer
# scripts that call ldconfig.
set(shlibs "")
foreach(library IN LISTS TRACKER_C_API_LIBRARIES)
  string(APPEND shlibs "lib${library} ${PROJECT_VERSION_MAJOR} ${TRACKER_PACKAGE_NAME} (>= ${PROJECT_VERSION})\n")
endforeach()
file(WRITE ${PROJECT_BINARY_DIR}/install/shlibs "${shlibs}")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_BINARY_DIR}/install/shlibs
  ${PROJECT_SOURCE_DIR}/cmake/debian/triggers)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The tree of `make install`, and lintian's overrides, which only the
# package carries.
set(CPACK_INSTALL_CMAKE_PROJECTS
  "${PROJECT_BINARY_DIR};${PROJECT_NAME};ALL;/"
  "${PROJECT_BINARY_DIR};${PROJECT_NAME};lintian;/")
install(FILES ${PROJECT_SOURCE_DIR}/cmake/debian/lintian-overrides
  DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME ${TRACKER_PACKAGE_NAME}
  COMPONENT lintian EXCLUDE_FROM_ALL)
include(CPack)
