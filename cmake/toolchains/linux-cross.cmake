# What the Linux toolchain files share; the including file sets
# CMAKE_SYSTEM_PROCESSOR and DOOR_CROSS_TRIPLET (the compiler prefix), and
# optionally DOOR_CROSS_QEMU (the qemu-user program that runs its programs
# here), DOOR_CROSS_QEMU_CPU, DOOR_CROSS_32BIT and DOOR_CROSS_LIBATOMIC.
set(CMAKE_C_COMPILER ${DOOR_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${DOOR_CROSS_TRIPLET}-g++)
set(CMAKE_STRIP ${DOOR_CROSS_TRIPLET}-strip CACHE FILEPATH "")

# Libraries and headers only from the target's tree; programs from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${DOOR_CROSS_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

if(DOOR_CROSS_32BIT)
  # 64-bit file offsets and time: without them readdir() fails with
  # EOVERFLOW on a 64-bit kernel's large inode numbers, and time_t ends in
  # 2038.  Everything linked together (GoogleTest too) must agree.
  set(CMAKE_C_FLAGS_INIT "-D_FILE_OFFSET_BITS=64 -D_TIME_BITS=64")
  set(CMAKE_CXX_FLAGS_INIT "-D_FILE_OFFSET_BITS=64 -D_TIME_BITS=64")
endif()
if(DOOR_CROSS_LIBATOMIC)
  # At the end of every link line, after the objects that need it.
  set(CMAKE_CXX_STANDARD_LIBRARIES "-latomic" CACHE STRING "")
endif()

# Cross-built programs (the tests, and the door they start) run under
# qemu-user; ctest puts this in front of every test command.
if(DOOR_CROSS_QEMU)
  find_program(DOOR_QEMU_PROGRAM ${DOOR_CROSS_QEMU})
endif()
if(DOOR_QEMU_PROGRAM)
  if(DOOR_CROSS_QEMU_CPU)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${DOOR_QEMU_PROGRAM} -cpu ${DOOR_CROSS_QEMU_CPU})
  else()
    set(CMAKE_CROSSCOMPILING_EMULATOR ${DOOR_QEMU_PROGRAM})
  endif()
endif()
