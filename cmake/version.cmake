# The door's version, fixed when the build is configured: DOOR_VERSION when
# given (-DDOOR_VERSION=1.2.0), otherwise `git describe --tags --always
# --dirty` of the source tree, otherwise "unknown" (a tree without git).
# Sets DOOR_VERSION_TEXT (what -V prints, and the archives' names) and
# DOOR_DEB_VERSION (the same as a Debian version, which must start with a
# digit), and writes DOOR_VERSION_TEXT to door-version.txt in the build tree
# for the packaging scripts.
set(DOOR_VERSION "" CACHE STRING "Version to build in (empty: git describe of the source tree)")

if(DOOR_VERSION)
  set(DOOR_VERSION_TEXT "${DOOR_VERSION}")
else()
  set(DOOR_VERSION_TEXT "unknown")
  find_package(Git QUIET)
  if(GIT_FOUND)
    execute_process(COMMAND ${GIT_EXECUTABLE} describe --tags --always --dirty
      WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
      OUTPUT_VARIABLE described RESULT_VARIABLE status
      OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(status EQUAL 0 AND NOT described STREQUAL "")
      set(DOOR_VERSION_TEXT "${described}")
      # Without --always it fails when no tag is reachable: the version is
      # then a bare commit name, whatever characters it starts with.
      execute_process(COMMAND ${GIT_EXECUTABLE} describe --tags
        WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
        RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
      if(NOT status EQUAL 0)
        set(door_bare_commit ON)
      endif()
    endif()
  endif()
endif()

# The version goes into file names and a C++ string: keep it to the
# characters both take as they are.
if(NOT DOOR_VERSION_TEXT MATCHES "^[A-Za-z0-9][A-Za-z0-9.+~_-]*$")
  message(FATAL_ERROR "DOOR_VERSION \"${DOOR_VERSION_TEXT}\": use letters, digits and . + ~ _ - only")
endif()

# Debian: a tag "v1.2.0" is 1.2.0; "v1.2.0-3-gabc1234" (three commits after
# the tag) is 1.2.0+3.gabc1234; a bare commit "abc1234" sorts before any
# release as 0~gitabc1234; a pre-release "1.2.0-rc1" sorts before 1.2.0 as
# 1.2.0~rc1; "-dirty" becomes "+dirty".
string(REGEX REPLACE "^[vV]" "" deb "${DOOR_VERSION_TEXT}")
string(REPLACE "_" "." deb "${deb}")
if(door_bare_commit OR NOT deb MATCHES "^[0-9]")
  set(deb "0~git${deb}")
endif()
string(REGEX REPLACE "-([0-9]+)-g([0-9a-f]+)" "+\\1.g\\2" deb "${deb}")
string(REGEX REPLACE "-(rc|alpha|beta|pre)" "~\\1" deb "${deb}")
string(REPLACE "-" "+" deb "${deb}")
set(DOOR_DEB_VERSION "${deb}")

file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/door-version.txt CONTENT "${DOOR_VERSION_TEXT}\n")
message(STATUS "Door version: ${DOOR_VERSION_TEXT}")
