# Cross build for 32-bit Windows with Debian's mingw-w64 (posix thread
# model), the programs run under 32-bit Wine (a prefix made with
# WINEARCH=win32):
#   cmake -S . -B build-win32 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake
set(CMAKE_SYSTEM_PROCESSOR i686)
set(ZANTIQ_MINGW_PREFIX i686-w64-mingw32)
# The oldest Windows the module is for, Windows 2000 (5.0), which its
# header states: every function it imports is there, and the mingw-w64 run
# time supports it; Wine's name of it.
set(ZANTIQ_WINDOWS_MINIMUM 5.0)
set(ZANTIQ_WINDOWS_MINIMUM_WINE win2k)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)

# Doubles in SSE2 registers, as on x86-64: each operation rounds to double
# at once, so the answers are bit for bit those of the 64-bit builds (the
# x87 unit would keep 64-bit mantissas between operations).  Needs a
# processor with SSE2.  The 32-bit host calls with the stack aligned to 4
# bytes only, so functions whose SSE code wants 16 realign it themselves
# (mingw-w64's default with SSE, stated here).
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse -mstackrealign")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse -mstackrealign")
