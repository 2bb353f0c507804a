# Cross-building the viewer for 64-bit Windows with Debian's MinGW-w64 (g++-mingw-w64-x86-64).
# The posix thread model is the one whose C++ library has std::mutex and std::thread, which
# GoogleTest needs; -static keeps its runtime (libstdc++, libgcc, winpthread) out of DLLs, so
# that the program needs SDL.dll alone beside it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(OBJET3D_MINGW x86_64-w64-mingw32)

include(${CMAKE_CURRENT_LIST_DIR}/mingw-commun.cmake)
