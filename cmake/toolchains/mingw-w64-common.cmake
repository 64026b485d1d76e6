# What the two mingw-w64 toolchains share; DOOR_MINGW_TRIPLE and
# DOOR_WINE_LOADER are set by the file that includes this one.
set(CMAKE_C_COMPILER ${DOOR_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${DOOR_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${DOOR_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${DOOR_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# libstdc++, libgcc and winpthreads linked in: the .exe needs only what
# every Windows has.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Tests and test discovery run under Wine, in a prefix of the build
# directory's own (made on first use).
set(DOOR_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
set(CMAKE_CROSSCOMPILING_EMULATOR
    ${CMAKE_CURRENT_LIST_DIR}/../wine-run;${DOOR_WINE_LOADER};${DOOR_WINE_PREFIX})
