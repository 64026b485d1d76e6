# GoogleTest for the tests: the installed one (libgtest-dev), or else one
# built here from DOOR_GTEST_SOURCE by cmake/googletest (cross builds, since
# Debian's libraries are for this machine's CPU only).  Either way the tests
# link GTest::gtest and GTest::gtest_main.
#
# Also sets DOOR_TEST_ENVIRONMENT, the environment every test runs with:
# under an emulator (CMAKE_CROSSCOMPILING_EMULATOR) DOOR_TEST_EMULATOR holds
# its command, so that a test starting the door or a tool starts it through
# the same emulator that runs the test (the kernel cannot run a foreign
# program by itself), and knows it runs emulated.  Not for Windows: under
# Wine a Windows program starts another one itself.
find_package(GTest QUIET)
if(NOT GTest_FOUND)
  if(NOT EXISTS ${DOOR_GTEST_SOURCE}/googletest/CMakeLists.txt)
    message(FATAL_ERROR "GoogleTest not found: install libgtest-dev (or googletest, its "
      "sources), or configure with -DDOOR_BUILD_TESTS=OFF to build without the tests")
  endif()
  add_subdirectory(${CMAKE_SOURCE_DIR}/cmake/googletest ${CMAKE_BINARY_DIR}/googletest SYSTEM)
endif()

set(DOOR_TEST_ENVIRONMENT "")
if(CMAKE_CROSSCOMPILING AND CMAKE_CROSSCOMPILING_EMULATOR AND NOT WIN32)
  list(JOIN CMAKE_CROSSCOMPILING_EMULATOR " " door_emulator)
  set(DOOR_TEST_ENVIRONMENT "DOOR_TEST_EMULATOR=${door_emulator}")
endif()
