# The installed tree (GNUInstallDirs under CMAKE_INSTALL_PREFIX, /usr/local
# unless given; the Debian package installs under /usr):
#   bin/                     the programs
#   lib/                     the C API libraries that hosts link or load
#                            (libMeasureLink.so.1, libFarLink.so.1,
#                            libHostdrv.so.1, each with its development link
#                            lib<name>.so)
#   lib/ombrel/              every other shared library of the system
#   lib/ombrel/plugins/      the host packages' plug-ins (libTolvaneTrovix.so,
#                            libScriptBridge.so with its type library)
#   include/                 MeasureLink.h, FarLink.h, Hostdrv.h
#   lib/pkgconfig/           MeasureLink.pc, FarLink.pc
#   lib/cmake/MeasureLink/   find_package(MeasureLink)
#   share/tracker/lang/      the language texts, <language>/<domain>_<language>.txt
#   share/tracker/camsim/    the camera simulator's scenarios and bus
#   share/tracker/sim/       the simulated default's files
#   share/man/man1/          the programs' manual pages (docs/man/*.1)
#   share/doc/ombrel/        copyright and changelog
# The build tree has the same bin/ and share/tracker/, and every library in
# lib/. Run paths are relative ($ORIGIN) and programs find their data from
# their own folder, so both trees work wherever they lie and neither reads
# the other. The host-loaded libraries (the plug-ins and the host driver)
# also name the installed prefix's library folders, so that a copy of one in
# a host package's folder finds the rest of the system.

# The package's name, which its private folders take (lib/ombrel/,
# share/doc/ombrel/): "tracker" is another Debian package. The data keeps
# share/tracker/, which no Debian package uses.
set(TRACKER_PACKAGE_NAME ombrel)
set(TRACKER_PRIVATE_LIBDIR ${CMAKE_INSTALL_LIBDIR}/${TRACKER_PACKAGE_NAME})
set(TRACKER_PLUGINDIR ${TRACKER_PRIVATE_LIBDIR}/plugins)
set(TRACKER_DATADIR ${CMAKE_INSTALL_DATADIR}/tracker)
# From a program's folder to the data, in either tree ("../share/tracker").
file(RELATIVE_PATH TRACKER_DATA_FROM_BIN /prefix/${CMAKE_INSTALL_BINDIR} /prefix/${TRACKER_DATADIR})
get_filename_component(TRACKER_BUILD_DATADIR ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${TRACKER_DATA_FROM_BIN}
  ABSOLUTE)
# The simulated default's files in the build tree (testing/simdefault).
set(SIM_DEFAULT_DIR ${TRACKER_BUILD_DATADIR}/sim)

# The programs of bin/: the server, the operator's program, the settings
# tool, the stylus configuration program, the install handler, the
# simulators and what the simulated default needs (its files, its server
# tree and the C client that prints measured points).
set(TRACKER_PROGRAMS Brevd Korvo PrefTool StylusPrefs SetupAssist base-unit-sim dongle-sim
  sim-default-files sim-server-tree measure-points)
set(TRACKER_C_API_LIBRARIES MeasureLink FarLink Hostdrv)
set(TRACKER_PLUGINS TolvaneTrovix ScriptBridge)
set(TRACKER_C_API_HEADERS clients/measurelink/MeasureLink.h clients/farlink/FarLink.h
  clients/hostdrv/Hostdrv.h)

# project_data(<subfolder> <files...>): data of share/tracker/<subfolder>,
# copied into the build tree's data at configure time (again whenever a
# file changes) and installed.
function(project_data sub)
  foreach(file IN LISTS ARGN)
    get_filename_component(leaf ${file} NAME)
    configure_file(${file} ${TRACKER_BUILD_DATADIR}/${sub}/${leaf} COPYONLY)
  endforeach()
  install(FILES ${ARGN} DESTINATION ${TRACKER_DATADIR}/${sub})
endfunction()

# The targets defined in `dir` and below.
function(project_collect_targets out dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    project_collect_targets(more ${sub})
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# $ORIGIN followed by each folder relative to `from`, in that order.
function(project_origin_paths out from)
  set(paths)
  foreach(to IN LISTS ARGN)
    file(RELATIVE_PATH rel /prefix/${from} /prefix/${to})
    if(rel STREQUAL "")
      list(APPEND paths "\$ORIGIN")
    else()
      list(APPEND paths "\$ORIGIN/${rel}")
    endif()
  endforeach()
  set(${out} ${paths} PARENT_SCOPE)
endfunction()

# A host-loaded library (`target`, installed in `destination`) is copied
# into host packages' folders, where its $ORIGIN entries find nothing: its
# installed run path adds the prefix's library folders after them (the
# prefix of the installation, known only when it runs; a system folder the
# loader searches anyway is left out). Its build run path, the $ORIGIN
# entries, is padded with an entry that names $ORIGIN again, so that the
# installed one fits in its place.
function(project_host_run_path target destination)
  string(REPLACE ";" ":" origin "${ARGN}")
  string(REPEAT "/." 512 pad)
  set_target_properties(${target} PROPERTIES INSTALL_RPATH "${ARGN};\$ORIGIN${pad}")
  install(CODE "
    project_host_run_path(\"\${CMAKE_INSTALL_PREFIX}/${destination}/$<TARGET_FILE_NAME:${target}>\"
      \"${origin}\")
  ")
endfunction()

# At install, before anything is copied: the run path of a host-loaded
# library at <file> (below DESTDIR), its $ORIGIN entries <origin> first. A
# prefix too long for the room kept (400 characters, twice) is refused.
set(system_folders ${CMAKE_PLATFORM_IMPLICIT_LINK_DIRECTORIES} ${CMAKE_CXX_IMPLICIT_LINK_DIRECTORIES})
list(REMOVE_DUPLICATES system_folders)
install(CODE "
  string(LENGTH \"\${CMAKE_INSTALL_PREFIX}\" length)
  if(length GREATER 400)
    message(FATAL_ERROR \"install: the prefix \${CMAKE_INSTALL_PREFIX} is longer than 400 characters, \"
      \"more than the host-loaded libraries' run paths have room for\")
  endif()
  function(project_host_run_path file origin)
    cmake_path(SET prefix NORMALIZE \"\${CMAKE_INSTALL_PREFIX}\")
    string(REGEX REPLACE \"/+$\" \"\" prefix \"\${prefix}\")
    set(run_path \"\${origin}:\${prefix}/${TRACKER_PRIVATE_LIBDIR}\")
    list(FIND system_folders \"\${prefix}/${CMAKE_INSTALL_LIBDIR}\" system)
    if(system EQUAL -1)
      string(APPEND run_path \":\${prefix}/${CMAKE_INSTALL_LIBDIR}\")
    endif()
    file(RPATH_SET FILE \"\$ENV{DESTDIR}\${file}\" NEW_RPATH \"\${run_path}\")
  endfunction()
  set(system_folders \"${system_folders}\")
")

# <source> compressed into <output> at build time, with neither name nor
# date (the same bytes every time).
function(project_gzip source output)
  get_filename_component(folder ${output} DIRECTORY)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
    COMMAND sh -c "gzip -9n -c \"$0\" > \"$1\"" ${source} ${output}
    DEPENDS ${source} VERBATIM)
endfunction()

# The install rules of every deliverable; called once every folder is added.
function(project_install)
  # Every shared library of the deliverables and stand-ins (not of the test
  # helpers or the fuzzers).
  set(libraries)
  foreach(dir IN LISTS PROJECT_DIRS)
    if(dir MATCHES "^(testing|fuzz)(/|$)" OR NOT EXISTS ${PROJECT_SOURCE_DIR}/${dir}/CMakeLists.txt)
      continue()
    endif()
    project_collect_targets(targets ${PROJECT_SOURCE_DIR}/${dir})
    foreach(t IN LISTS targets)
      get_target_property(type ${t} TYPE)
      if(type STREQUAL "SHARED_LIBRARY" OR type STREQUAL "MODULE_LIBRARY")
        list(APPEND libraries ${t})
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES libraries)
  list(REMOVE_ITEM libraries ${TRACKER_C_API_LIBRARIES} ${TRACKER_PLUGINS})

  # The run paths name the installed folders first, then the build tree's
  # lib/ where it differs.
  project_origin_paths(program_paths ${CMAKE_INSTALL_BINDIR} ${TRACKER_PRIVATE_LIBDIR} ${CMAKE_INSTALL_LIBDIR})
  list(APPEND program_paths "\$ORIGIN/../lib")
  list(REMOVE_DUPLICATES program_paths)
  project_origin_paths(api_paths ${CMAKE_INSTALL_LIBDIR} ${TRACKER_PRIVATE_LIBDIR} ${CMAKE_INSTALL_LIBDIR})
  project_origin_paths(plugin_paths ${TRACKER_PLUGINDIR} ${TRACKER_PRIVATE_LIBDIR} ${TRACKER_PLUGINDIR})
  set_target_properties(${TRACKER_PROGRAMS} PROPERTIES INSTALL_RPATH "${program_paths}")
  set_target_properties(MeasureLink FarLink PROPERTIES INSTALL_RPATH "${api_paths}")
  set_target_properties(${libraries} PROPERTIES INSTALL_RPATH "\$ORIGIN")
  # The public libraries' sonames carry the major version: a host linked
  # against this one never loads an incompatible later one.
  set_target_properties(${TRACKER_C_API_LIBRARIES} PROPERTIES
    VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR})

  install(TARGETS ${TRACKER_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(TARGETS ${TRACKER_C_API_LIBRARIES} LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
  install(TARGETS ${libraries} LIBRARY DESTINATION ${TRACKER_PRIVATE_LIBDIR})
  install(TARGETS ${TRACKER_PLUGINS} LIBRARY DESTINATION ${TRACKER_PLUGINDIR})
  project_host_run_path(Hostdrv ${CMAKE_INSTALL_LIBDIR} ${api_paths})
  foreach(plugin IN LISTS TRACKER_PLUGINS)
    project_host_run_path(${plugin} ${TRACKER_PLUGINDIR} ${plugin_paths})
  endforeach()
  # The scripted driver reads its type library beside itself.
  install(FILES ${CMAKE_LIBRARY_OUTPUT_DIRECTORY}/libScriptBridge.tlb DESTINATION ${TRACKER_PLUGINDIR})
  list(TRANSFORM TRACKER_C_API_HEADERS PREPEND ${PROJECT_SOURCE_DIR}/ OUTPUT_VARIABLE headers)
  install(FILES ${headers} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

  # The programs' manual pages and the changelog, compressed as Debian has
  # them, and the copyright.
  file(GLOB pages CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/man/*.1)
  set(manuals)
  foreach(page IN LISTS pages)
    get_filename_component(leaf ${page} NAME)
    project_gzip(${page} ${PROJECT_BINARY_DIR}/man/${leaf}.gz)
    list(APPEND manuals ${PROJECT_BINARY_DIR}/man/${leaf}.gz)
  endforeach()
  set(changelog ${PROJECT_BINARY_DIR}/doc/changelog.gz)
  project_gzip(${PROJECT_SOURCE_DIR}/cmake/debian/changelog ${changelog})
  add_custom_target(documents ALL DEPENDS ${manuals} ${changelog})
  install(FILES ${manuals} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${changelog} ${PROJECT_SOURCE_DIR}/cmake/debian/copyright
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${TRACKER_PACKAGE_NAME})

  # The language texts of every folder's lang/<language>/, side by side.
  foreach(dir IN LISTS PROJECT_DIRS)
    file(GLOB languages LIST_DIRECTORIES true ${PROJECT_SOURCE_DIR}/${dir}/lang/*)
    foreach(language IN LISTS languages)
      if(IS_DIRECTORY ${language})
        get_filename_component(name ${language} NAME)
        file(GLOB texts ${language}/*.txt)
        project_data(lang/${name} ${texts})
      endif()
    endforeach()
  endforeach()
  file(GLOB camsim_data ${PROJECT_SOURCE_DIR}/platform/camsim/data/*.txt)
  project_data(camsim ${camsim_data})

  # find_package(MeasureLink) relative to where it lies, so a moved tree
  # still serves it; pkg-config's files name the prefix of the installation
  # (normalised, so that pkg-config leaves out the system's folders), written
  # when it runs. In a moved tree, pkg-config --define-prefix takes the
  # prefix from where the file lies.
  set(config_dir ${CMAKE_INSTALL_LIBDIR}/cmake/MeasureLink)
  set(pc_dir ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
  file(RELATIVE_PATH CONFIG_TO_PREFIX /prefix/${config_dir} /prefix)
  string(REGEX REPLACE "/$" "" CONFIG_TO_PREFIX "${CONFIG_TO_PREFIX}")
  set(out ${PROJECT_BINARY_DIR}/install)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/MeasureLinkConfig.cmake.in ${out}/MeasureLinkConfig.cmake @ONLY)
  include(CMakePackageConfigHelpers)
  write_basic_package_version_file(${out}/MeasureLinkConfigVersion.cmake
    VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
  install(FILES ${out}/MeasureLinkConfig.cmake ${out}/MeasureLinkConfigVersion.cmake
    DESTINATION ${config_dir})
  set(PC_PREFIX "@PC_PREFIX@")
  foreach(PC_LIBRARY MeasureLink FarLink)
    if(PC_LIBRARY STREQUAL "MeasureLink")
      set(PC_DESCRIPTION "C API of the tracker's client library: measured points, poses, probe control")
    else()
      set(PC_DESCRIPTION "C API of the tracker's remote-client library")
    endif()
    configure_file(${PROJECT_SOURCE_DIR}/cmake/CApi.pc.in ${out}/${PC_LIBRARY}.pc.in @ONLY)
    install(CODE "
      cmake_path(SET PC_PREFIX NORMALIZE \"\${CMAKE_INSTALL_PREFIX}\")
      string(REGEX REPLACE \"(.)/+$\" \"\\\\1\" PC_PREFIX \"\${PC_PREFIX}\")
      set(pc \"\${CMAKE_INSTALL_PREFIX}/${pc_dir}/${PC_LIBRARY}.pc\")
      message(STATUS \"Installing: \$ENV{DESTDIR}\${pc}\")
      configure_file(\"${out}/${PC_LIBRARY}.pc.in\" \"\$ENV{DESTDIR}\${pc}\" @ONLY)
      list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\$ENV{DESTDIR}\${pc}\")
    ")
  endforeach()
endfunction()
