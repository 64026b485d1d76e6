# 64-bit Windows with Debian's mingw-w64: the -posix compilers (their
# threads back std::thread and std::mutex), every runtime linked in so the
# door is one .exe that needs no DLL of its own, and Wine to run the tests.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(DOOR_MINGW_TRIPLE x86_64-w64-mingw32)
set(DOOR_WINE_LOADER wine64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
