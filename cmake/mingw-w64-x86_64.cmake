# Cross build for 64-bit Windows with Debian's mingw-w64 (posix thread
# model), the programs run under Wine:
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(ZANTIQ_MINGW_PREFIX x86_64-w64-mingw32)
# The oldest 64-bit Windows, Windows XP Professional x64 Edition (5.2),
# which the module's header states: every function it imports is there;
# Wine's name of it.
set(ZANTIQ_WINDOWS_MINIMUM 5.2)
set(ZANTIQ_WINDOWS_MINIMUM_WINE winxp64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
