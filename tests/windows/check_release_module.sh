#!/usr/bin/env bash
# Checks a ZANTIQ.XLL as it is shipped: a DLL of its kind (PE32+ for 64
# bits, PE32 for 32), without DWARF debug information, with a version
# resource whose fixed numbers and texts carry VERSION (MAJOR.MINOR), the
# product name, the original file name, a description naming the kind and
# a copyright line.  With DEBUG_FILE: that file holds the debug
# information, and the module names it in its .gnu_debuglink section.
#   check_release_module.sh OBJDUMP OBJCOPY ZANTIQ.XLL 64|32 VERSION [DEBUG_FILE]
set -euo pipefail
[ $# -eq 5 ] || [ $# -eq 6 ] ||
  { echo "usage: check_release_module.sh OBJDUMP OBJCOPY ZANTIQ.XLL 64|32 VERSION [DEBUG_FILE]" >&2; exit 2; }
objdump=$1 objcopy=$2 xll=$3 bits=$4 version=$5 debug=${6:-}
failures=0
fail() { echo "FAIL: $xll: $*" >&2; failures=$((failures + 1)); }

case $bits in
  64) format=pei-x86-64 magic=020b kind=PE32+ ;;
  32) format=pei-i386 magic=010b kind=PE32 ;;
  *) echo "check_release_module.sh: the bits are 64 or 32, not '$bits'" >&2; exit 2 ;;
esac
[[ $version =~ ^([0-9]+)\.([0-9]+)$ ]] || { echo "check_release_module.sh: VERSION is MAJOR.MINOR, not '$version'" >&2; exit 2; }
major=${BASH_REMATCH[1]} minor=${BASH_REMATCH[2]}

headers=$("$objdump" -p "$xll" 2>&1) || { fail "objdump cannot read it as a $bits-bit PE file"; exit 1; }
grep -q "file format $format\$" <<<"$headers" || fail "not a $bits-bit PE file"
grep -Eq "^Magic[[:space:]]+$magic[[:space:]]" <<<"$headers" || fail "not $kind"
sections=$("$objdump" -h "$xll")
if grep -q ' \.debug_' <<<"$sections"; then fail "carries DWARF sections"; fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# The resource section as one string of hex digits, two to a byte.
if ! "$objcopy" -O binary --only-section=.rsrc "$xll" "$scratch/rsrc" 2>"$scratch/error" || [ ! -s "$scratch/rsrc" ]; then
  fail "has no resource section ($(cat "$scratch/error"))"
  exit 1
fi
hex=$(od -An -v -tx1 "$scratch/rsrc" | tr -d ' \n')

# The 32-bit number at byte `offset` of the section, little-endian.
dword() { local at=$(($1 * 2)); echo $((16#${hex:at+6:2}${hex:at+4:2}${hex:at+2:2}${hex:at:2})); }
# The byte offset of the first `pattern` (hex) at a whole byte, or -1.
find_bytes() {
  local pattern=$1 rest=$hex skipped=0 before
  while [[ $rest == *"$pattern"* ]]; do
    before=${rest%%"$pattern"*}
    if (( (skipped + ${#before}) % 2 == 0 )); then echo $(((skipped + ${#before}) / 2)); return; fi
    skipped=$((skipped + ${#before} + 1))
    rest=${rest:${#before}+1}
  done
  echo -1
}
utf16() { local text=$1 i out=; for ((i = 0; i < ${#text}; i++)); do printf -v out '%s%02x00' "$out" "'${text:i:1}"; done; echo "$out"; }
# The text of the version resource's entry `key`: after the key and its
# ending 0, padded to 32 bits, up to the next 0 (UTF-16, here ASCII only).
value_of() {
  local at text= unit
  at=$(find_bytes "$(utf16 "$1")0000")
  [ "$at" -ge 0 ] || return 1
  at=$((at + 2 * ${#1} + 2))
  at=$(((at + 3) / 4 * 4))
  while unit=${hex:at*2:4}; [ -n "$unit" ] && [ "$unit" != 0000 ]; do
    printf -v text '%s\x'"${unit:0:2}" "$text"
    at=$((at + 2))
  done
  echo "$text"
}

# The fixed part: signature 0xFEEF04BD, then the structure's version, then
# the file and product versions, each as (major << 16 | minor, patch << 16
# | tweak).
fixed=$(find_bytes bd04effe)
if [ "$fixed" -lt 0 ]; then
  fail "has no version resource (no fixed version information)"
else
  expected_high=$(((major << 16) | minor))
  for part in "file 8" "product 16"; do
    set -- $part
    high=$(dword $((fixed + $2))) low=$(dword $((fixed + $2 + 4)))
    [ "$high" -eq "$expected_high" ] && [ "$low" -eq 0 ] ||
      fail "the fixed $1 version is $((high >> 16)).$((high & 65535)).$((low >> 16)).$((low & 65535)), not $major.$minor.0.0"
  done
  [ "$(dword $((fixed + 36)))" -eq 2 ] || fail "the version resource's file type is not a DLL (2)"
fi

expect_value() {
  local key=$1 want=$2 got
  if ! got=$(value_of "$key"); then fail "the version resource has no $key"; return; fi
  [[ $got == $want ]] || fail "the version resource's $key is '$got', not '$want'"
}
expect_value ProductName Zantiq
expect_value OriginalFilename ZANTIQ.XLL
expect_value FileVersion "$major.$minor.0.0"
expect_value ProductVersion "$version"
expect_value FileDescription "*[(]$bits-bit[)]"
expect_value LegalCopyright "Copyright *"

if [ -n "$debug" ]; then
  "$objdump" -h "$debug" | grep -q ' \.debug_info ' || fail "its debug file $debug holds no .debug_info"
  if "$objcopy" --dump-section .gnu_debuglink="$scratch/link" "$xll" "$scratch/copy" 2>/dev/null && [ -s "$scratch/link" ]; then
    link=$(tr '\0' '\n' <"$scratch/link" | head -n 1)
    [ "$link" = "$(basename "$debug")" ] || fail "names the debug file '$link', not $(basename "$debug")"
  else
    fail "has no .gnu_debuglink section"
  fi
fi

if [ $failures -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "$xll: $kind, no DWARF, version $(value_of FileVersion) of $(value_of ProductName) ($(value_of FileDescription))${debug:+, debug file $(basename "$debug")}"
