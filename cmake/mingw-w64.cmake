# What the two mingw-w64 toolchains share (included by mingw-w64-x86_64.cmake
# and mingw-w64-i686.cmake, which set ZANTIQ_MINGW_PREFIX and the processor):
# Debian's cross compilers of the posix thread model, the programs built
# here run under Wine.
set(CMAKE_SYSTEM_NAME Windows)

# The win32 thread model lacks std::mutex and friends in GCC 12.
set(CMAKE_C_COMPILER ${ZANTIQ_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZANTIQ_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${ZANTIQ_MINGW_PREFIX}-windres)
set(CMAKE_DLLTOOL ${ZANTIQ_MINGW_PREFIX}-dlltool)
set(CMAKE_OBJDUMP ${ZANTIQ_MINGW_PREFIX}-objdump)
set(CMAKE_OBJCOPY ${ZANTIQ_MINGW_PREFIX}-objcopy)

set(CMAKE_FIND_ROOT_PATH /usr/${ZANTIQ_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Test programs built here run through Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
