#!/usr/bin/env bash
# The Windows pass: cross-builds ZANTIQ.XLL, the stand-in host and its tests
# for 64-bit Windows with mingw-w64, and runs them under Wine: the module
# loaded with LoadLibrary, its exports and imports read with objdump, and
# its answers compared with a native build's.  For a Debian 12 machine, as
# root where the packages are still missing.  Exits non-zero on a failure.
#
# Build directories: build-win (the cross build, with its Wine prefix of
# about 700 MB in build-win/wineprefix) and build-win/native (the native
# zantiq command whose answers are the reference).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=$(nproc)

packages=(g++-mingw-w64-x86-64-posix wine wine64 googletest cmake make g++)
if ! command -v x86_64-w64-mingw32-g++-posix >/dev/null || ! command -v wine >/dev/null ||
   ! command -v cmake >/dev/null || ! command -v g++ >/dev/null || [ ! -d /usr/src/googletest/googletest ]; then
  echo "== Installing ${packages[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  if [ "$(id -u)" -eq 0 ]; then
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${packages[@]}" >/dev/null
  elif command -v sudo >/dev/null; then
    sudo apt-get update -qq
    sudo DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${packages[@]}" >/dev/null
  else
    echo "Please install: ${packages[*]}" >&2
    exit 1
  fi
fi

echo "== Native zantiq, the reference answers" >&2
cmake -S . -B build-win/native -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZANTIQ_TESTS=OFF -DZANTIQ_BENCHMARKS=OFF >/dev/null
cmake --build build-win/native -j "$jobs" --target zantiq

echo "== Cross build for 64-bit Windows" >&2
cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZANTIQ_NATIVE_CLI="$root/build-win/native/bin/zantiq" >/dev/null
cmake --build build-win -j "$jobs"

echo "== Wine session (null display driver: message boxes are real and answered by the tests)" >&2
export WINEPREFIX=$root/build-win/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
wineserver -k 2>/dev/null || true  # a server of this prefix left from an earlier run
trap 'tests/windows/wine-session.sh stop' EXIT
tests/windows/wine-session.sh start

echo "== Tests under Wine" >&2
(cd build-win && ctest -j "$jobs" --output-on-failure --timeout 120)
echo "The Windows pass passed." >&2
