# Tests of the Windows cross builds: GoogleTest built from the sources Debian ships (there is no mingw
# package of it), and every test program run under Wine, in a prefix of this build tree's own.
set(MURELLO_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources for the cross builds")
if(NOT EXISTS ${MURELLO_GOOGLETEST_SOURCE}/CMakeLists.txt)
  message(FATAL_ERROR "GoogleTest sources not found in ${MURELLO_GOOGLETEST_SOURCE} (package libgtest-dev)")
endif()
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
add_subdirectory(${MURELLO_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
foreach(_lib gtest gtest_main gmock gmock_main)
  if(NOT TARGET GTest::${_lib})
    add_library(GTest::${_lib} ALIAS ${_lib})
  endif()
  # Built for the test run only: -O1 halves the compile time of the cross builds on two cores.
  target_compile_options(${_lib} PRIVATE -O1)
endforeach()

find_program(MURELLO_WINE wine REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/cmake/wine-run ${CMAKE_BINARY_DIR}/wine)
# The test lists are read when ctest runs, not at build time, so building needs no Wine prefix.
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
