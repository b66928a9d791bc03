#!/usr/bin/env bash
# Builds the release artefacts of the project's version (project() in the
# top CMakeLists.txt) into dist/, each built, tested and checked here:
#   zantiq_VERSION_ARCH.deb           the stand-in host's Debian package (the
#                                     command, its module, the tour, zantiq(1)),
#                                     installed into a scratch root and run there
#   zantiq-VERSION-windows.zip        the two Windows modules, stripped, as
#                                     x64/ZANTIQ.XLL and x86/ZANTIQ.XLL, with
#                                     the install guide and the licence
#   zantiq-VERSION-windows-debug.zip  their debug information, for crash reports
# For a Debian 12 machine, as root where packages are still missing.
# Builds and tests run JOBS jobs at once (default: the machine's cores).
#   bash scripts/release.sh
set -euo pipefail
cd "$(dirname "$0")/.."
[ $# -eq 0 ] || { echo "usage: release.sh" >&2; exit 2; }
scripts/setup.sh
jobs=${JOBS:-$(nproc)}
if ! [[ $jobs =~ ^[1-9][0-9]*$ ]]; then
  echo "JOBS must be a whole number from 1 (it is '$jobs')" >&2
  exit 2
fi
rm -rf dist
mkdir -p dist

echo "== The Debian package of the stand-in host" >&2
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DZANTIQ_TESTS=OFF -DZANTIQ_BENCHMARKS=OFF \
  -DZANTIQ_WARNINGS_AS_ERRORS=ON >/dev/null
cmake --build build-release -j "$jobs"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build-release/CMakeCache.txt)
packing=$(mktemp -d)
trap 'rm -rf "$packing"' EXIT
cpack --config build-release/CPackConfig.cmake -G DEB -B "$packing" >/dev/null
deb=zantiq_${version}_$(dpkg --print-architecture).deb
mv "$packing/$deb" "dist/$deb"
# The package as shipped, installed into a scratch root and run from there.
bash tests/release/debian_package.sh build-release "$version" \
  "$(sed -n 's/^CMAKE_INSTALL_LIBDIR:PATH=//p' build-release/CMakeCache.txt)" "dist/$deb"

# Windows: the modules that the Windows pass builds and tests are the ones
# packed; the pass packs and checks the ZIPs (scripts/windows-zip.sh).
echo "== Windows: the two modules, built and tested under Wine, and their ZIPs" >&2
JOBS=$jobs bash scripts/test-windows.sh 64 32
cp build-win/zip/zantiq-"$version"-windows.zip build-win/zip/zantiq-"$version"-windows-debug.zip dist/

echo "The release artefacts, in dist/:" >&2
ls -l dist >&2
