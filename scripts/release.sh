#!/usr/bin/env bash
# Builds the release artefacts into dist/, each from a Release build of its
# own, and checks them:
#   dist/zantiq_VERSION_ARCH.deb   the stand-in host's Debian package (the
#                                  command, its module, the tour, zantiq(1))
#   the Windows modules' ZIP       (the marked place below)
# VERSION is the one of project() in the top CMakeLists.txt.  Builds run
# JOBS jobs at once (default: the machine's cores).
#   bash scripts/release.sh
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
jobs=${JOBS:-$(nproc)}
if ! [[ $jobs =~ ^[1-9][0-9]*$ ]]; then
  echo "JOBS must be a whole number from 1 (it is '$jobs')" >&2
  exit 2
fi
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
# The same package installed into a scratch root and run from there.
bash tests/release/debian_package.sh build-release "$version" \
  "$(sed -n 's/^CMAKE_INSTALL_LIBDIR:PATH=//p' build-release/CMakeCache.txt)"

# == The Windows modules' ZIP (both ZANTIQ.XLL files, the install guide and
#    the licence) is built here, into dist/ beside the Debian package.

echo "The release artefacts are in dist/:" >&2
ls -l dist >&2
