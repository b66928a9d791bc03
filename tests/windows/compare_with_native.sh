#!/usr/bin/env bash
# Runs each case of CASES with the native zantiq and with the Windows
# zantiq.exe under Wine, and checks that both print the same answer
# (numbers in shortest round-trip form, so equal text is equal bits), end
# with the same status and show the same alerts.  A case is a worksheet
# call (the function text and its arguments as `zantiq call` takes them),
# run in the examples folder, or "run SCRIPT.zq": a session script of the
# cases' folder, run there with `zantiq run`, whose transcripts must be the
# same but for the line naming the module's path, and which must pass
# natively.
#   compare_with_native.sh NATIVE_ZANTIQ WINDOWS_ZANTIQ_EXE CASES EXAMPLES_DIR
set -uo pipefail
absolute() { case $1 in /*) echo "$1" ;; *) echo "$PWD/$1" ;; esac; }
native=$(absolute "$1") windows=$(absolute "$2") cases=$(absolute "$3") examples=$(absolute "$4")
scripts=$(dirname "$cases")
wine=${WINE:-wine}
[ -d "$examples" ] || exit 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# In the folder $1: the answer and the add-in's and the script's own lines
# of the error stream (Wine's notes and carriage returns left out).
run() {
  local folder=$1 out=$2
  shift 2
  (cd "$folder" && "$@") >"$out.stdout" 2>"$out.stderr" </dev/null
  echo "status $?" >"$out.status"
  tr -d '\r' <"$out.stdout" | sed '/^Loaded .* and opened it\.$/d' >"$out.answer"
  tr -d '\r' <"$out.stderr" | grep -E '^(alert|zantiq): |^[^ ]*\.zq(:[0-9]+)?: ' >"$out.alerts" || true
}

count=0 failures=0
while IFS= read -r line || [ -n "$line" ]; do
  case $line in '' | '#'*) continue ;; esac
  read -ra words <<<"$line"
  count=$((count + 1))
  if [ "${words[0]}" = run ]; then
    folder=$scripts command=("${words[@]}")
  else
    folder=$examples command=(call "${words[@]}")
  fi
  run "$folder" "$work/native" "$native" "${command[@]}"
  run "$folder" "$work/windows" "$wine" "$windows" "${command[@]}"
  if [ "${words[0]}" = run ] && [ "$(cat "$work/native.status")" != "status 0" ]; then
    echo "FAIL: $line: the script does not pass natively" >&2
    cat "$work/native.stderr" >&2
    failures=$((failures + 1))
  fi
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
