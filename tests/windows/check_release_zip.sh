#!/usr/bin/env bash
# Lists the Windows ZIP and checks what it holds: in its one folder
# zantiq-VERSION-windows/, the 64-bit module as x64/ZANTIQ.XLL, the 32-bit
# one as x86/ZANTIQ.XLL, each as it is shipped (check_release_module.sh:
# PE32+ and PE32, no DWARF, the version resource of VERSION), the install
# guide docs/install.md as INSTALL.txt and the licence LICENSE as
# LICENSE.txt, and nothing else.  The debug ZIP beside it, when given,
# holds the two debug files, each the one that its module names.
#   check_release_zip.sh ZIP SOURCE_DIR VERSION [DEBUG_ZIP]
set -euo pipefail
[ $# -eq 3 ] || [ $# -eq 4 ] || { echo "usage: check_release_zip.sh ZIP SOURCE_DIR VERSION [DEBUG_ZIP]" >&2; exit 2; }
zip=$(realpath "$1") source=$(realpath "$2") version=$3 debug_zip=${4:+$(realpath "$4")}
here=$(dirname "$(realpath "$0")")
top=zantiq-$version-windows
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# list ZIP EXPECTED...: the ZIP's files, directories left out, must be the
# expected ones.
list() {
  local archive=$1 listed expected
  shift
  listed=$(cmake -E tar tf "$archive" | grep -v '/$' | sort)
  expected=$(printf '%s\n' "$@" | sort)
  if [ "$listed" != "$expected" ]; then
    fail "$(basename "$archive") holds:"$'\n'"$listed"$'\n'"not:"$'\n'"$expected"
  fi
}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
list "$zip" "$top/x64/ZANTIQ.XLL" "$top/x86/ZANTIQ.XLL" "$top/INSTALL.txt" "$top/LICENSE.txt"
(cd "$scratch" && cmake -E tar xf "$zip")
if [ -n "$debug_zip" ]; then
  list "$debug_zip" "$top/x64/ZANTIQ.XLL.debug" "$top/x86/ZANTIQ.XLL.debug"
  (cd "$scratch" && cmake -E tar xf "$debug_zip")
fi

for kind in "x64 64 x86_64" "x86 32 i686"; do
  set -- $kind
  module=$scratch/$top/$1/ZANTIQ.XLL
  [ -f "$module" ] || continue
  bash "$here/check_release_module.sh" "$3-w64-mingw32-objdump" "$3-w64-mingw32-objcopy" "$module" "$2" \
    "$version" ${debug_zip:+"$module.debug"} || fail "$1/ZANTIQ.XLL is not as shipped"
done
cmp -s "$scratch/$top/INSTALL.txt" "$source/docs/install.md" || fail "INSTALL.txt is not docs/install.md"
cmp -s "$scratch/$top/LICENSE.txt" "$source/LICENSE" || fail "LICENSE.txt is not LICENSE"

if [ $failures -ne 0 ]; then
  echo "$(basename "$zip"): $failures check(s) failed" >&2
  exit 1
fi
echo "$(basename "$zip"): the two modules, the install guide and the licence${debug_zip:+; $(basename "$debug_zip"): their debug files}"
