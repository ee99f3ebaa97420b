# The installed tree (GNUInstallDirs under CMAKE_INSTALL_PREFIX, /usr/local
# unless given; the Debian package installs under /usr):
#   bin/                     the programs
#   lib/                     the C API libraries that hosts link or load
#                            (libMeasureLink.so, libFarLink.so, libHostdrv.so)
#   lib/tracker/             every other shared library of the system
#   lib/tracker/plugins/     the host packages' plug-ins (libTolvaneTrovix.so,
#                            libScriptBridge.so with its type library)
#   include/                 MeasureLink.h, FarLink.h, Hostdrv.h
#   lib/pkgconfig/           MeasureLink.pc, FarLink.pc
#   lib/cmake/MeasureLink/   find_package(MeasureLink)
#   share/tracker/lang/      the language texts, <language>/<domain>_<language>.txt
#   share/tracker/camsim/    the camera simulator's scenarios and bus
#   share/tracker/sim/       the simulated default's files
# The build tree has the same bin/ and share/tracker/, and every library in
# lib/. Run paths are relative ($ORIGIN) and programs find their data from
# their own folder, so both trees work wherever they lie and neither reads
# the other.

set(TRACKER_PRIVATE_LIBDIR ${CMAKE_INSTALL_LIBDIR}/tracker)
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
  # lib/ where it differs; the reference LAPACK and BLAS folders stay.
  set(system_paths ${lapack_dir} ${blas_dir})
  project_origin_paths(program_paths ${CMAKE_INSTALL_BINDIR} ${TRACKER_PRIVATE_LIBDIR} ${CMAKE_INSTALL_LIBDIR})
  list(APPEND program_paths "\$ORIGIN/../lib")
  list(REMOVE_DUPLICATES program_paths)
  project_origin_paths(api_paths ${CMAKE_INSTALL_LIBDIR} ${TRACKER_PRIVATE_LIBDIR} ${CMAKE_INSTALL_LIBDIR})
  project_origin_paths(plugin_paths ${TRACKER_PLUGINDIR} ${TRACKER_PRIVATE_LIBDIR} ${TRACKER_PLUGINDIR})
  set_target_properties(${TRACKER_PROGRAMS} PROPERTIES INSTALL_RPATH "${program_paths};${system_paths}")
  set_target_properties(${TRACKER_C_API_LIBRARIES} PROPERTIES INSTALL_RPATH "${api_paths};${system_paths}")
  set_target_properties(${TRACKER_PLUGINS} PROPERTIES INSTALL_RPATH "${plugin_paths};${system_paths}")
  set_target_properties(${libraries} PROPERTIES INSTALL_RPATH "\$ORIGIN;${system_paths}")

  install(TARGETS ${TRACKER_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(TARGETS ${TRACKER_C_API_LIBRARIES} LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
  install(TARGETS ${libraries} LIBRARY DESTINATION ${TRACKER_PRIVATE_LIBDIR})
  install(TARGETS ${TRACKER_PLUGINS} LIBRARY DESTINATION ${TRACKER_PLUGINDIR})
  # The scripted driver reads its type library beside itself.
  install(FILES ${CMAKE_LIBRARY_OUTPUT_DIRECTORY}/libScriptBridge.tlb DESTINATION ${TRACKER_PLUGINDIR})
  list(TRANSFORM TRACKER_C_API_HEADERS PREPEND ${PROJECT_SOURCE_DIR}/ OUTPUT_VARIABLE headers)
  install(FILES ${headers} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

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

  # find_package(MeasureLink) and pkg-config, both relative to where they
  # lie, so a moved tree still serves them.
  set(config_dir ${CMAKE_INSTALL_LIBDIR}/cmake/MeasureLink)
  set(pc_dir ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
  file(RELATIVE_PATH CONFIG_TO_PREFIX /prefix/${config_dir} /prefix)
  file(RELATIVE_PATH PC_TO_PREFIX /prefix/${pc_dir} /prefix)
  string(REGEX REPLACE "/$" "" CONFIG_TO_PREFIX "${CONFIG_TO_PREFIX}")
  string(REGEX REPLACE "/$" "" PC_TO_PREFIX "${PC_TO_PREFIX}")
  set(out ${PROJECT_BINARY_DIR}/install)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/MeasureLinkConfig.cmake.in ${out}/MeasureLinkConfig.cmake @ONLY)
  include(CMakePackageConfigHelpers)
  write_basic_package_version_file(${out}/MeasureLinkConfigVersion.cmake
    VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
  install(FILES ${out}/MeasureLinkConfig.cmake ${out}/MeasureLinkConfigVersion.cmake
    DESTINATION ${config_dir})
  foreach(PC_LIBRARY MeasureLink FarLink)
    if(PC_LIBRARY STREQUAL "MeasureLink")
      set(PC_DESCRIPTION "C API of the tracker's client library: measured points, poses, probe control")
    else()
      set(PC_DESCRIPTION "C API of the tracker's remote-client library")
    endif()
    configure_file(${PROJECT_SOURCE_DIR}/cmake/CApi.pc.in ${out}/${PC_LIBRARY}.pc @ONLY)
    install(FILES ${out}/${PC_LIBRARY}.pc DESTINATION ${pc_dir})
  endforeach()
endfunction()
