#!/usr/bin/env bash
# Packs the Windows release from the two builds of the Windows pass
# (scripts/test-windows.sh): OUT_DIR/zantiq-VERSION-windows.zip, for users,
# with the 64-bit module as x64/ZANTIQ.XLL, the 32-bit one as
# x86/ZANTIQ.XLL, the install guide (docs/install.md) as INSTALL.txt and
# the licence as LICENSE.txt; and OUT_DIR/zantiq-VERSION-windows-debug.zip
# with the debug file of each module, for reading crash reports.  Each
# module keeps the name ZANTIQ.XLL, the original file name its version
# resource states and its greetings show; the folders tell them apart, as
# do their descriptions in the file's properties.  VERSION is the
# project's (CMakeLists.txt), as the builds read it.  Checks both ZIPs
# (tests/windows/check_release_zip.sh).
#   windows-zip.sh OUT_DIR
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: windows-zip.sh OUT_DIR" >&2; exit 2; }
cd "$(dirname "$0")/.."
root=$PWD
mkdir -p "$1"
out=$(realpath "$1")

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build-win/CMakeCache.txt 2>/dev/null || true)
[ -n "$version" ] || { echo "windows-zip.sh: no version in build-win/CMakeCache.txt: run scripts/test-windows.sh first" >&2; exit 1; }
for file in build-win/bin/ZANTIQ.XLL build-win/bin/ZANTIQ.XLL.debug build-win32/bin/ZANTIQ.XLL build-win32/bin/ZANTIQ.XLL.debug; do
  [ -f "$file" ] || { echo "windows-zip.sh: $file is missing: run scripts/test-windows.sh first" >&2; exit 1; }
done
version32=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build-win32/CMakeCache.txt)
[ "$version32" = "$version" ] || { echo "windows-zip.sh: build-win is of version $version, build-win32 of $version32" >&2; exit 1; }

top=zantiq-$version-windows
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
mkdir -p "$stage/user/$top/x64" "$stage/user/$top/x86" "$stage/debug/$top/x64" "$stage/debug/$top/x86"
cp build-win/bin/ZANTIQ.XLL "$stage/user/$top/x64/"
cp build-win32/bin/ZANTIQ.XLL "$stage/user/$top/x86/"
cp docs/install.md "$stage/user/$top/INSTALL.txt"
cp LICENSE "$stage/user/$top/LICENSE.txt"
cp build-win/bin/ZANTIQ.XLL.debug "$stage/debug/$top/x64/"
cp build-win32/bin/ZANTIQ.XLL.debug "$stage/debug/$top/x86/"

zip=$out/$top.zip debug_zip=$out/$top-debug.zip
rm -f "$zip" "$debug_zip"
(cd "$stage/user" && cmake -E tar cf "$zip" --format=zip "$top")
(cd "$stage/debug" && cmake -E tar cf "$debug_zip" --format=zip "$top")
bash tests/windows/check_release_zip.sh "$zip" "$root" "$version" "$debug_zip"
