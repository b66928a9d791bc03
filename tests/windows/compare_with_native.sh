#!/usr/bin/env bash
# Runs each case of CASES (one worksheet call a line: the function text and
# its arguments as `zantiq call` takes them) with the native zantiq and with
# the Windows zantiq.exe under Wine, in the examples folder, and checks that
# both print the same answer (numbers in shortest round-trip form, so equal
# text is equal bits), end with the same status and show the same alerts.
#   compare_with_native.sh NATIVE_ZANTIQ WINDOWS_ZANTIQ_EXE CASES EXAMPLES_DIR
set -uo pipefail
absolute() { case $1 in /*) echo "$1" ;; *) echo "$PWD/$1" ;; esac; }
native=$(absolute "$1") windows=$(absolute "$2") cases=$(absolute "$3") examples=$4
wine=${WINE:-wine}
cd "$examples" || exit 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The answer and the add-in's own lines of the error stream (Wine's notes
# and carriage returns left out).
run() {
  local out=$1
  shift
  "$@" >"$out.stdout" 2>"$out.stderr" </dev/null
  echo "status $?" >"$out.status"
  tr -d '\r' <"$out.stdout" >"$out.answer"
  tr -d '\r' <"$out.stderr" | grep -E '^(alert|zantiq): ' >"$out.alerts" || true
}

count=0 failures=0
while IFS= read -r line || [ -n "$line" ]; do
  case $line in '' | '#'*) continue ;; esac
  read -ra words <<<"$line"
  count=$((count + 1))
  run "$work/native" "$native" call "${words[@]}"
  run "$work/windows" "$wine" "$windows" call "${words[@]}"
  for part in answer status alerts; do
    if ! cmp -s "$work/native.$part" "$work/windows.$part"; then
      echo "FAIL: $line: the $part differs (native, then Windows)" >&2
      diff "$work/native.$part" "$work/windows.$part" >&2
      failures=$((failures + 1))
    fi
  done
  if [ ! -s "$work/native.answer" ]; then
    echo "FAIL: $line: no answer" >&2
    failures=$((failures + 1))
  fi
done <"$cases"

[ "$count" -gt 0 ] || { echo "FAIL: no cases in $cases" >&2; exit 1; }
[ "$failures" -eq 0 ] || { echo "$failures difference(s) in $count cases" >&2; exit 1; }
echo "$count cases: the Windows answers equal the native ones"
