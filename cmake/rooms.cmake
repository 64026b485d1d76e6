# The rooms of the tree (CODE-MAP.md, "Rooms and their arrows") as the
# build makes them.  A room is a folder with every file below it that lies
# in no deeper room, or else the files its FILES name; its arrows are the
# rooms its code may include.  Each room's code is one static library that
# links exactly the libraries of its arrows, so that code reaching into a
# room it has no arrow to fails to link; the rooms check (cmake/check-rooms,
# a test) holds every source's includes to the same arrows, and CODE-MAP's
# list to this one.
#
#   door_room(<room> [FILES <file>...] [LIBRARY <target> | NO_LIBRARY]
#             [SYSTEM POSIX|WINDOWS] [NOT_IN_LIBRARY <file>...]
#             [ARROWS <room>...])
#
# LIBRARY: the library of the room's code (by default the room's name with
# "_" for "/"); a room of one system's code (SYSTEM) goes into the library
# of the room it implements, and only in a build for that system.
# NO_LIBRARY: a room of program entries, which the programs link by hand
# (door_room_libraries gives what they link).  NOT_IN_LIBRARY: files of the
# room that the library leaves out (a program's main).
#
# This file serves both the build and the rooms check (cmake -P), which
# reads the rooms the build wrote (door_write_rooms).

function(door_room room)
  cmake_parse_arguments(PARSE_ARGV 1 arg "NO_LIBRARY" "LIBRARY;SYSTEM" "FILES;NOT_IN_LIBRARY;ARROWS")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "door_room(${room}): unknown arguments ${arg_UNPARSED_ARGUMENTS}")
  endif()
  string(REPLACE "/" "_" library "${room}")
  if(arg_LIBRARY)
    set(library ${arg_LIBRARY})
  elseif(arg_NO_LIBRARY)
    set(library "")
  endif()
  set_property(GLOBAL APPEND PROPERTY DOOR_ROOMS ${room})
  set_property(GLOBAL PROPERTY DOOR_ROOM_FILES_${room} ${arg_FILES})
  set_property(GLOBAL PROPERTY DOOR_ROOM_LIBRARY_${room} ${library})
  set_property(GLOBAL PROPERTY DOOR_ROOM_SYSTEM_${room} ${arg_SYSTEM})
  set_property(GLOBAL PROPERTY DOOR_ROOM_NOT_IN_LIBRARY_${room} ${arg_NOT_IN_LIBRARY})
  set_property(GLOBAL PROPERTY DOOR_ROOM_ARROWS_${room} ${arg_ARROWS})
endfunction()

# The room that the file at `path` (relative to the tree's root) is in, or
# "" when it is in none.
function(door_room_of path out)
  get_property(rooms GLOBAL PROPERTY DOOR_ROOMS)
  set(found "")
  set(found_length 0)
  foreach(room ${rooms})
    get_property(files GLOBAL PROPERTY DOOR_ROOM_FILES_${room})
    if(files)
      if(path IN_LIST files)
        set(${out} ${room} PARENT_SCOPE)
        return()
      endif()
    else()
      string(LENGTH "${room}/" length)
      string(SUBSTRING "${path}" 0 ${length} start)
      if(start STREQUAL "${room}/" AND length GREATER found_length)
        set(found ${room})
        set(found_length ${length})
      endif()
    endif()
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

# The room's headers and sources, relative to `root`, whatever system the
# build is for.
function(door_room_files root room out)
  get_property(files GLOBAL PROPERTY DOOR_ROOM_FILES_${room})
  if(NOT files)
    # The build looks again at every build, so that a file added or moved
    # needs no new configure (the rooms check reads the tree as it is).
    if(CMAKE_SCRIPT_MODE_FILE)
      set(again "")
    else()
      set(again CONFIGURE_DEPENDS)
    endif()
    file(GLOB_RECURSE found ${again} RELATIVE ${root} ${root}/${room}/*.h ${root}/${room}/*.cpp)
    foreach(file ${found})
      door_room_of(${file} owner)
      if(owner STREQUAL room)
        list(APPEND files ${file})
      endif()
    endforeach()
  endif()
  list(SORT files)
  set(${out} ${files} PARENT_SCOPE)
endfunction()

# The libraries that the rooms `rooms` are built into.
function(door_room_libraries out)
  set(libraries "")
  foreach(room ${ARGN})
    get_property(library GLOBAL PROPERTY DOOR_ROOM_LIBRARY_${room})
    if(NOT library)
      message(FATAL_ERROR "door room ${room} has no library to link")
    endif()
    list(APPEND libraries ${library})
  endforeach()
  set(${out} ${libraries} PARENT_SCOPE)
endfunction()

# Makes the libraries of every room declared, and for each library a
# program that links the whole of it with only its arrows' libraries
# (rooms/link_<library>), so that a reference to code of a room it has no
# arrow to fails the build even where nothing calls the code yet.
function(door_make_rooms)
  get_property(rooms GLOBAL PROPERTY DOOR_ROOMS)
  if(WIN32)
    set(system WINDOWS)
  else()
    set(system POSIX)
  endif()
  set(libraries "")
  foreach(room ${rooms})
    get_property(library GLOBAL PROPERTY DOOR_ROOM_LIBRARY_${room})
    get_property(room_system GLOBAL PROPERTY DOOR_ROOM_SYSTEM_${room})
    if(NOT library OR (room_system AND NOT room_system STREQUAL system))
      continue()
    endif()
    door_room_files(${CMAKE_SOURCE_DIR} ${room} files)
    get_property(left_out GLOBAL PROPERTY DOOR_ROOM_NOT_IN_LIBRARY_${room})
    set(sources "")
    foreach(file ${files})
      if(file MATCHES "\\.cpp$" AND NOT file IN_LIST left_out)
        list(APPEND sources ${CMAKE_SOURCE_DIR}/${file})
      endif()
    endforeach()
    if(NOT TARGET ${library})
      add_library(${library} STATIC)
      target_include_directories(${library} PUBLIC ${CMAKE_SOURCE_DIR})
      list(APPEND libraries ${library})
    endif()
    target_sources(${library} PRIVATE ${sources})
    get_property(arrows GLOBAL PROPERTY DOOR_ROOM_ARROWS_${room})
    door_room_libraries(links ${arrows})
    list(REMOVE_ITEM links ${library})
    target_link_libraries(${library} PUBLIC ${links})
  endforeach()
  set(check ${CMAKE_BINARY_DIR}/rooms/link_check.cpp)
  file(WRITE ${check} "// Links one room's library whole: nothing of it may need another room.\n"
    "int main() { return 0; }\n")
  foreach(library ${libraries})
    add_executable(rooms_link_${library} ${check})
    target_link_libraries(rooms_link_${library} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${library}>")
    set_target_properties(rooms_link_${library} PROPERTIES
      RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/rooms)
  endforeach()
  set(DOOR_ROOM_LIBRARIES ${libraries} PARENT_SCOPE)
endfunction()

# The rooms as declared, for the rooms check.
function(door_write_rooms path)
  get_property(rooms GLOBAL PROPERTY DOOR_ROOMS)
  set(text "# The rooms as CMakeLists.txt declares them (cmake/rooms.cmake).\n")
  foreach(room ${rooms})
    string(APPEND text "door_room(${room}")
    foreach(field FILES LIBRARY SYSTEM NOT_IN_LIBRARY ARROWS)
      get_property(value GLOBAL PROPERTY DOOR_ROOM_${field}_${room})
      if(field STREQUAL "LIBRARY" AND NOT value)
        string(APPEND text " NO_LIBRARY")
      elseif(value)
        string(REPLACE ";" " " value "${value}")
        string(APPEND text " ${field} ${value}")
      endif()
    endforeach()
    string(APPEND text ")\n")
  endforeach()
  file(WRITE ${path} "${text}")
endfunction()
