#!/usr/bin/env bash
# The Windows pass: cross-builds ZANTIQ.XLL, the stand-in host and its tests
# with mingw-w64, for 64-bit and for 32-bit Windows, and runs each build
# under Wine: the module loaded with LoadLibrary, its exports and imports
# read with objdump, its entries called with the host's calling convention,
# and its answers compared with a native build's; with both, the ZIPs of
# the release packed and checked (scripts/windows-zip.sh).  The modules
# are built as shipped (Release, stripped, the debug information beside
# them) and tested as they are.  For a Debian 12 machine, as root where
# the packages are still missing.  Exits non-zero on a failure.
#   test-windows.sh [64] [32]     (both when none is named)
# Builds and tests run JOBS jobs at once (default: the machine's cores).
#
# Build directories: build-win (the 64-bit cross build, with its Wine prefix
# in build-win/wineprefix, about 1.3 GB with 32-bit Wine installed),
# build-win32 (the 32-bit one, with a 32-bit prefix, WINEARCH=win32, of
# about 600 MB) and build-win/native (the native zantiq command whose
# answers are the reference of both).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=${JOBS:-$(nproc)}
if ! [[ $jobs =~ ^[1-9][0-9]*$ ]]; then
  echo "JOBS must be a whole number from 1 (it is '$jobs')" >&2
  exit 2
fi

passes=("$@")
[ ${#passes[@]} -gt 0 ] || passes=(64 32)
for bits in "${passes[@]}"; do
  case $bits in
    64 | 32) ;;
    *) echo "usage: test-windows.sh [64] [32]" >&2; exit 2 ;;
  esac
done
wants() { [[ " ${passes[*]} " == *" $1 "* ]]; }

as_root() {
  if [ "$(id -u)" -eq 0 ]; then
    "$@"
  elif command -v sudo >/dev/null; then
    sudo "$@"
  else
    echo "Please run as root: $*" >&2
    exit 1
  fi
}
installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }

# The packages of the passes asked for; 32-bit Wine comes from the i386
# architecture, added to dpkg's list first.
packages=(googletest cmake make g++ wine)
if wants 64; then packages+=(g++-mingw-w64-x86-64-posix wine64); fi
if wants 32; then packages+=(g++-mingw-w64-i686-posix wine32:i386); fi
missing=()
for package in "${packages[@]}"; do installed "$package" || missing+=("$package"); done
if [ ${#missing[@]} -gt 0 ]; then
  echo "== Installing ${missing[*]}" >&2
  if [[ " ${missing[*]} " == *":i386 "* ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
    as_root dpkg --add-architecture i386
  fi
  as_root apt-get update -qq
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

echo "== Native zantiq, the reference answers" >&2
cmake -S . -B build-win/native -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZANTIQ_TESTS=OFF -DZANTIQ_BENCHMARKS=OFF -DZANTIQ_WARNINGS_AS_ERRORS=ON >/dev/null
cmake --build build-win/native -j "$jobs" --target zantiq

export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
prefixes=()
stop_sessions() {
  local prefix
  for prefix in "${prefixes[@]}"; do
    WINEPREFIX=$prefix tests/windows/wine-session.sh stop || true
  done
}
trap stop_sessions EXIT

# windows_pass BITS TOOLCHAIN BUILD_DIR [WINEARCH]
windows_pass() {
  local bits=$1 toolchain=$2 build=$3 arch=${4:-}
  echo "== Cross build for $bits-bit Windows ($build)" >&2
  cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release -DZANTIQ_WARNINGS_AS_ERRORS=ON \
    -DZANTIQ_NATIVE_CLI="$root/build-win/native/bin/zantiq" >/dev/null
  cmake --build "$build" -j "$jobs"

  echo "== $bits-bit Wine session (null display driver: message boxes are real and answered by the tests)" >&2
  export WINEPREFIX=$root/$build/wineprefix
  if [ -n "$arch" ]; then export WINEARCH=$arch; else unset WINEARCH; fi
  wineserver -k 2>/dev/null || true  # a server of this prefix left from an earlier run
  prefixes+=("$WINEPREFIX")
  tests/windows/wine-session.sh start

  echo "== $bits-bit tests under Wine" >&2
  (cd "$build" && ctest -j "$jobs" --output-on-failure --timeout 120)
  tests/windows/wine-session.sh stop
}

if wants 64; then windows_pass 64 cmake/mingw-w64-x86_64.cmake build-win; fi
if wants 32; then windows_pass 32 cmake/mingw-w64-i686.cmake build-win32 win32; fi
if wants 64 && wants 32; then
  echo "== The Windows ZIPs of the two modules, as the release packs them (build-win/zip)" >&2
  bash scripts/windows-zip.sh build-win/zip
fi
echo "The Windows pass passed: ${passes[*]/%/-bit}." >&2
