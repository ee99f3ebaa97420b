# project_library(<Target> [LINKS <targets...>] [PRIVATE_LINKS <targets...>]
#                 [OPTIONS <compile options...>] [TEST_LINKS <targets...> [GUI]])
#
# A shared library of every *.cpp in the calling directory. Includes are
# written from the project root. When the directory has a tests/ folder, its
# *.cpp form <Target>Tests, registered with CTest under the label <Target>.
# GUI among the test links: the tests run on the GUI test main (a
# QApplication, offscreen).
function(project_library name)
  cmake_parse_arguments(A "" "" "LINKS;PRIVATE_LINKS;OPTIONS;TEST_LINKS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(${name} SHARED ${srcs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${A_LINKS} PRIVATE ${A_PRIVATE_LINKS})
  if(A_OPTIONS)
    target_compile_options(${name} PRIVATE ${A_OPTIONS})
  endif()
  project_tests(${name} LINKS ${A_TEST_LINKS})
endfunction()

# project_tests(<Target> [LINKS <extra targets...>])
#
# One test program per deliverable, run by CTest as one test (label <Target>)
# in its tests/ folder: the process starts once, not once per test case.
# GoogleTest's own filter selects cases: <Target>Tests --gtest_filter=...
function(project_tests name)
  cmake_parse_arguments(A "" "" "LINKS" ${ARGN})
  file(GLOB tsrcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  if(NOT tsrcs)
    return()
  endif()
  set(main TestMain)
  if("GUI" IN_LIST A_LINKS)
    list(REMOVE_ITEM A_LINKS GUI)
    set(main GuiTestMain)
  endif()
  add_executable(${name}Tests ${tsrcs})
  # Test code is compiled without optimisation (about a third less compile
  # time); the libraries under test keep the build type's flags.
  target_compile_options(${name}Tests PRIVATE -O0)
  target_link_libraries(${name}Tests PRIVATE ${name} ${main} ${A_LINKS})
  project_test_header(${name}Tests)
  # Suites named <Something>Xvfb run once more on a real X server (xcb), as
  # <Target>Xvfb labelled Xvfb only (CI: xvfb-run -a ctest -L Xvfb), skipped
  # where no display is set; the offscreen entry leaves them out.
  set(xvfb OFF)
  if(main STREQUAL "GuiTestMain")
    foreach(src ${tsrcs})
      file(STRINGS ${src} suites REGEX "^TEST(_F)?\\([A-Za-z0-9_]*Xvfb,")
      if(suites)
        set(xvfb ON)
      endif()
    endforeach()
  endif()
  if(xvfb)
    add_test(NAME ${name} COMMAND ${name}Tests --gtest_filter=-*Xvfb.*)
  else()
    add_test(NAME ${name} COMMAND ${name}Tests)
  endif()
  set_tests_properties(${name} PROPERTIES
    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/tests
    LABELS ${name} TIMEOUT 600)
  if(main STREQUAL "GuiTestMain")
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
    if(xvfb)
      add_test(NAME ${name}Xvfb
        COMMAND sh -c "[ -n \"$DISPLAY\" ] || exit 77; exec \"$0\" --gtest_filter=*Xvfb.*" $<TARGET_FILE:${name}Tests>)
      set_tests_properties(${name}Xvfb PROPERTIES
        WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/tests
        LABELS Xvfb TIMEOUT 600 SKIP_RETURN_CODE 77
        ENVIRONMENT "QT_QPA_PLATFORM=xcb"
        # One display: its stacking, focus and activation are the suites' own.
        RESOURCE_LOCK x-display)
    endif()
  endif()
endfunction()

# project_test_header(<Target>)
#
# Every test file of the test program sees testing/TestPch.h first. Batched
# test files parse it once per batch already, where a precompiled header per
# program would cost more than it saves (about three times the parse); so it
# is only precompiled file by file.
function(project_test_header target)
  if(CMAKE_UNITY_BUILD)
    target_compile_options(${target} PRIVATE -include ${PROJECT_SOURCE_DIR}/testing/TestPch.h)
  else()
    target_precompile_headers(${target} PRIVATE ${PROJECT_SOURCE_DIR}/testing/TestPch.h)
  endif()
endfunction()

# project_version_exports(<Target> [EDITION <text>])
#
# Compiles one copy of the version functions (support/version/VersionExports.h)
# into the target and exports them; a program exports its symbols for them.
# Every deliverable applies it but those that carry no version functions.
# EDITION names the edition of the texts ("32-bit" unless given).
function(project_version_exports name)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "EDITION" "")
  set(src ${PROJECT_SOURCE_DIR}/support/version/VersionExports.cpp)
  target_sources(${name} PRIVATE ${src})
  if(ARG_EDITION)
    target_compile_definitions(${name} PRIVATE VERSION_EDITION="${ARG_EDITION}")
  endif()
  set_source_files_properties(${src} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  get_target_property(type ${name} TYPE)
  if(type STREQUAL "EXECUTABLE")
    set_target_properties(${name} PROPERTIES ENABLE_EXPORTS ON)
  endif()
endfunction()

# project_unfortify_unoptimised(<dir>)
#
# Targets in `dir` and below that compile without optimisation (the test
# programs' -O0) leave out the fortified calls of the hardened builds, which
# need optimisation (glibc warns in every file otherwise).
function(project_unfortify_unoptimised dir)
  if(NOT TRACKER_HARDENING)
    return()
  endif()
  project_collect_targets(targets ${dir})
  foreach(t IN LISTS targets)
    get_target_property(options ${t} COMPILE_OPTIONS)
    if(options AND "-O0" IN_LIST options)
      target_compile_options(${t} PRIVATE -U_FORTIFY_SOURCE)
    endif()
  endforeach()
endfunction()
