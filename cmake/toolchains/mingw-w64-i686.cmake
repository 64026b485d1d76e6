# 32-bit Windows, the door's own platform, with Debian's mingw-w64: the
# -posix compilers, every runtime linked in, and a 32-bit Wine to run the
# tests where one is installed.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)
set(DOOR_MINGW_TRIPLE i686-w64-mingw32)
set(DOOR_WINE_LOADER wine)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
