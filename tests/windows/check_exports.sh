#!/usr/bin/env bash
# Reads ZANTIQ.XLL with objdump and checks what the host's loader relies on:
# a DLL of the host's kind (PE32+ for a 64-bit host, PE32 for a 32-bit one)
# that exports every entry of addin/resources/entries.inc and, under the
# exact names the host looks up (the host names of each line), an alias at
# its entry's address, and nothing else (no decorated name either); that
# imports nothing but Excel4v, by that plain name, from XLCALL32.DLL, and
# from KERNEL32, USER32 and the C runtime only the functions listed in
# tests/windows/imports.txt, all of them in the oldest Windows it states;
# that states that Windows (MAJOR.MINOR) as its system and subsystem
# version; and that it has no static TLS directory (which a DLL loaded
# with LoadLibrary does not get before Windows Vista).
#   check_exports.sh OBJDUMP ZANTIQ.XLL SOURCE_DIR 64|32 MINIMUM
set -euo pipefail
[ $# -eq 5 ] || { echo "usage: check_exports.sh OBJDUMP ZANTIQ.XLL SOURCE_DIR 64|32 MINIMUM" >&2; exit 2; }
objdump=$1 xll=$2 source=$3 bits=$4 minimum=$5
dump=$("$objdump" -p "$xll")
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

case $bits in
  64) format=pei-x86-64 magic=020b kind=PE32+ ;;
  32) format=pei-i386 magic=010b kind=PE32 ;;
  *) echo "usage: check_exports.sh OBJDUMP ZANTIQ.XLL SOURCE_DIR 64|32" >&2; exit 2 ;;
esac
grep -q "file format $format\$" <<<"$dump" || fail "not a $bits-bit PE file"
grep -Eq "^Magic[[:space:]]+$magic[[:space:]]" <<<"$dump" || fail "not $kind"
grep -A12 '^Characteristics' <<<"$dump" | grep -Eq '^[[:space:]]+DLL$' || fail "not a DLL"

# The entries and the host's exact names of each, from the one list.
list="$source/addin/resources/entries.inc"
mapfile -t lines < <(grep -E '^ZANTIQ_ENTRY\(' "$list")
[ ${#lines[@]} -gt 0 ] || fail "no entries found in $list"
entries=()
declare -A alias_of=()
for line in "${lines[@]}"; do
  [[ $line =~ ^ZANTIQ_ENTRY\(([A-Z][A-Z0-9_]*),.*,\ \"([A-Za-z0-9_ ]*)\"\)$ ]] || { fail "cannot read: $line"; continue; }
  entries+=("${BASH_REMATCH[1]}")
  for name in ${BASH_REMATCH[2]}; do alias_of[$name]=${BASH_REMATCH[1]}; done
done

# Exports: name -> export RVA, through the name's ordinal index.
declare -A rva=() exported=()
while read -r index address; do rva[$index]=$address; done < <(
  sed -n '/^Export Address Table -- Ordinal Base/,/^$/p' <<<"$dump" |
  sed -nE 's/^[[:space:]]*\[ *([0-9]+)\] \+base\[ *[0-9]+\] ([0-9a-f]+) Export RVA.*/\1 \2/p')
while read -r index name; do exported[$name]=${rva[$index]:-none}; done < <(
  sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$dump" |
  sed -nE 's/^[[:space:]]*\[ *([0-9]+)\] ([^[:space:]]+)$/\1 \2/p')
[ ${#exported[@]} -gt 0 ] || fail "no exports read"

declare -A expected=()
for entry in "${entries[@]}"; do
  expected[$entry]=1
  [ -n "${exported[$entry]:-}" ] || fail "entry $entry is not exported"
done
for alias in "${!alias_of[@]}"; do
  entry=${alias_of[$alias]}
  expected[$alias]=1
  if [ -z "${exported[$alias]:-}" ]; then
    fail "$alias (the host's name of $entry) is not exported"
  elif [ "${exported[$alias]}" != "${exported[$entry]:-}" ]; then
    fail "$alias is not at the address of $entry"
  fi
done
for name in "${!exported[@]}"; do
  [ -n "${expected[$name]:-}" ] || fail "$name is exported, but is no entry nor a host name of one"
done

# Imports: DLL names and, for XLCALL32.DLL, its members.
mapfile -t dlls < <(sed -nE 's/^[[:space:]]*DLL Name: (.*)$/\1/p' <<<"$dump")
for dll in "${dlls[@]}"; do
  case ${dll^^} in
    XLCALL32.DLL | KERNEL32.DLL | USER32.DLL | MSVCRT.DLL) ;;
    *) fail "imports $dll" ;;
  esac
done
xlcall=$(awk '/DLL Name: /{inside = (toupper($3) == "XLCALL32.DLL"); next}
  inside && NF == 0 {inside = 0}
  inside && NF == 3 && $1 ~ /^[0-9a-f]+$/ && $2 ~ /^[0-9]+$/ {print $3}' <<<"$dump")
[ "$xlcall" = "Excel4v" ] || fail "imports from XLCALL32.DLL: '${xlcall//$'\n'/ }', not Excel4v alone"

# The other imports, each against the list of the functions allowed.
declare -A allowed=()
while read -r dll name only; do
  [[ -z $dll || $dll == \#* ]] && continue
  [[ -z $only || $only == "$bits" ]] && allowed[$dll:$name]=1
done <"$source/tests/windows/imports.txt"
[ ${#allowed[@]} -gt 0 ] || fail "no allowed imports read from tests/windows/imports.txt"
imports=0
while read -r dll name; do
  imports=$((imports + 1))
  [ "$dll" = XLCALL32.DLL ] && continue
  [ -n "${allowed[$dll:$name]:-}" ] || fail "imports $name from $dll, which tests/windows/imports.txt does not list"
done < <(awk '/DLL Name: /{dll = toupper($3); next}
  /^[[:space:]]*$/ {dll = ""}
  dll != "" && NF == 3 && $1 ~ /^[0-9a-f]+$/ && $2 ~ /^[0-9]+$/ {print dll, $3}' <<<"$dump")
[ $imports -gt 0 ] || fail "no imported functions read"

# The oldest Windows, as the system and the subsystem version.
[[ $minimum =~ ^([0-9]+)\.([0-9]+)$ ]] || fail "the minimum '$minimum' is not MAJOR.MINOR"
for field in OSystem Subsystem; do
  stated=$(awk -v major="Major${field}Version" -v minor="Minor${field}Version" \
    '$1 == major {m = $2} $1 == minor {n = $2} END {print m "." n}' <<<"$dump")
  [ "$stated" = "$minimum" ] || fail "the header's ${field/OSystem/system} version is $stated, not $minimum"
done

# No static TLS directory: its entry of the data directory is empty.
tls=$(grep -E '^Entry 9 [0-9a-f]+ [0-9a-f]+ Thread Storage Directory' <<<"$dump" || true)
[ -n "$tls" ] || fail "no TLS entry read in the data directory"
[[ -z $tls || $tls =~ ^Entry\ 9\ 0+\ 0+\  ]] || fail "has a static TLS directory: $tls"

if [ $failures -ne 0 ]; then
  echo "$failures check(s) failed; the exports read:" >&2
  printf '  %s\n' "${!exported[@]}" | sort >&2
  exit 1
fi
echo "ZANTIQ.XLL ($kind, Windows $minimum): ${#exported[@]} exports (${#entries[@]} entries and their host names), $imports imports from ${dlls[*]}, no TLS directory"
