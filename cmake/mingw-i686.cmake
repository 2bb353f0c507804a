# Cross-building the viewer for 32-bit Windows with Debian's MinGW-w64 (g++-mingw-w64-i686).
# A 32-bit x86 compiler computes on the x87 unit by default, whose 80-bit registers round
# differently from the float and double operations the viewer's results are pinned to: SSE2 it
# is, as on x86_64.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(OBJET3D_MINGW i686-w64-mingw32)
set(OBJET3D_MINGW_ARITHMETIQUE "-msse2 -mfpmath=sse")

include(${CMAKE_CURRENT_LIST_DIR}/mingw-commun.cmake)
