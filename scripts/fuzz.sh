#!/usr/bin/env bash
# Builds the libFuzzer targets (one per worksheet function) with clang++ under
# AddressSanitizer and UndefinedBehaviorSanitizer in build-fuzz, and runs
# each target for SECONDS (default 60), all at once.
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]
#   scripts/fuzz.sh --runs COUNT [TARGET...]
#
# With --runs each target instead tries COUNT inputs from a fixed seed in
# one process, so that the same build tries the same inputs every time:
# the test command runs so, and what passes here passes on any machine.
#
# TARGET is one of diagonalize mo_density poly_curve_fit smooth_sg
# cubic_splines calc_spline smooth_weights, or its entry's name (SMOOTHSG)
# (default: all).  Each target first
# runs every input of its seed corpus (written by zantiq_fuzz_seeds from
# fuzz/make_seeds.cpp) one by one, then fuzzes from it, going on after a
# failure so that one broken rule does not hide the others.  New corpus
# entries, logs and crash files go to a scratch folder, never into the tree:
# FUZZ_WORK (kept, and its corpus used again next time), or else a new
# folder under ${TMPDIR:-/tmp}, removed when nothing failed.  Every failure
# is listed with its first line and a file that reproduces it:
#
#   build-fuzz/bin/fuzz_TARGET FILE                   the failure again
#   ZANTIQ_FUZZ_SHOW=1 build-fuzz/bin/fuzz_TARGET FILE  any input decoded
#
# The build runs JOBS jobs at once (default: the machine's cores).
# Installs clang and libclang-rt-14-dev (the libFuzzer run time) when they
# are missing, which needs root or sudo.  Exits with 1 when anything failed.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=${JOBS:-$(nproc)}
if ! [[ $jobs =~ ^[1-9][0-9]*$ ]]; then
  echo "JOBS must be a whole number from 1 (it is '$jobs')" >&2
  exit 2
fi
all_targets=(diagonalize mo_density poly_curve_fit smooth_sg cubic_splines calc_spline smooth_weights)
seconds=60
fixed_runs=
if [ $# -gt 1 ] && [ "$1" = --runs ] && [[ $2 =~ ^[0-9]+$ ]]; then
  fixed_runs=$2
  shift 2
elif [ $# -gt 0 ] && [[ $1 =~ ^[0-9]+$ ]]; then
  seconds=$1
  shift
fi
if [ "$seconds" -lt 1 ] || [ "${fixed_runs:-1}" -lt 1 ] || [ "${1:-}" = --runs ]; then
  echo "usage: scripts/fuzz.sh [SECONDS | --runs COUNT] [TARGET...]; SECONDS and COUNT are whole numbers from 1" >&2
  exit 2
fi
targets=()
for word in "$@"; do
  # A target by its name, its program's name or its entry's name.
  case ${word#fuzz_} in
    DIAGONALIZE) target=diagonalize ;;
    MODENSITY) target=mo_density ;;
    POLYCURVEFIT) target=poly_curve_fit ;;
    SMOOTHSG) target=smooth_sg ;;
    CUBICSPLINES) target=cubic_splines ;;
    CALCSPLINE) target=calc_spline ;;
    SMOOTHWEIGHTS) target=smooth_weights ;;
    *) target=${word#fuzz_} ;;
  esac
  if ! [[ " ${all_targets[*]} " == *" $target "* ]]; then
    echo "unknown target $word; the targets are: ${all_targets[*]}" >&2
    exit 2
  fi
  targets+=("$target")
done
[ ${#targets[@]} -eq 0 ] && targets=("${all_targets[@]}")

# The libFuzzer run time comes with clang.
scripts/setup.sh clang libclang-rt-14-dev

echo "== Fuzz targets: build (build-fuzz, clang++)" >&2
cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZANTIQ_SANITIZE=ON -DZANTIQ_FUZZ=ON -DZANTIQ_TESTS=OFF -DZANTIQ_BENCHMARKS=OFF -DZANTIQ_WARNINGS_AS_ERRORS=ON >/dev/null
cmake --build build-fuzz -j "$jobs" --target zantiq_fuzz

keep=${FUZZ_WORK:+yes}
work=${FUZZ_WORK:-$(mktemp -d "${TMPDIR:-/tmp}/zantiq-fuzz.XXXXXX")}
mkdir -p "$work"
work=$(cd "$work" && pwd)
rm -rf "$work/seeds"
build-fuzz/bin/zantiq_fuzz_seeds "$work/seeds"

export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1:strict_string_checks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

# The line that says best what went wrong in a run's output: the rule the
# harness found broken, else the sanitizer's summary (kind, place and
# function), else the first run-time error or libFuzzer's own error.
first_fault() {
  local pattern line
  for pattern in "==== zantiq fuzz: .* broke a rule" "^SUMMARY: (Address|Leak|UndefinedBehavior)Sanitizer" \
    "runtime error:" "ERROR: libFuzzer"; do
    line=$(grep -m1 -E "$pattern" "$1" || true)
    if [ -n "$line" ]; then
      echo "$line" | sed -e 's/^==== zantiq fuzz: //' -e 's/^==[0-9]*== *//' -e "s|$PWD/||g"
      return
    fi
  done
  echo "no fault line in $1"
}

# run_target TARGET: the seeds one by one, then fuzzing.  Its report:
# $work/report/TARGET.run (one line on the run), TARGET.seeds (a line for
# each failing seed) and TARGET.found (a line for each input the fuzzer
# found failing), each fault line a tab before the file that shows it.
run_target() {
  local target=$1
  local binary=build-fuzz/bin/fuzz_$target
  local seeds=$work/seeds/$target corpus=$work/corpus${fixed_runs:+-fixed}/$target crashes=$work/crashes/$target
  local logs=$work/logs/$target slow=$work/slow/$target report=$work/report/$target
  rm -rf "$crashes" "$logs" "$slow"
  mkdir -p "$corpus" "$crashes" "$logs" "$slow" "$work/report"
  : >"$report.seeds"
  : >"$report.found"
  local file name count=0
  for file in "$seeds"/*; do
    name=$(basename "$file")
    count=$((count + 1))
    if ! timeout 120 "$binary" "$file" >"$logs/seed-$name.log" 2>&1; then
      echo "  seed $name: $(first_fault "$logs/seed-$name.log")"$'\t'"$file" >>"$report.seeds"
    fi
  done
  # Fork mode goes on after a crash; each crash leaves its input in $crashes.
  local status=0
  if [ -n "$fixed_runs" ]; then
    # One process from a fixed seed, from an empty corpus folder, so that
    # an earlier run's finds do not change what is tried.
    rm -rf "$corpus"
    mkdir -p "$corpus"
    # PolyCurvefit's inputs can ask for fits of order 1000 at the capacity,
    # a second or more each under the sanitizers: it tries a quarter as many.
    local runs_here=$fixed_runs
    [ "$target" = poly_curve_fit ] && runs_here=$(((fixed_runs + 3) / 4))
    timeout 900 "$binary" -seed=1 -runs="$runs_here" -timeout=300 -max_len=4096 -artifact_prefix="$crashes/" \
      "$corpus" "$seeds" >"$logs/fuzz.log" 2>&1 || status=$?
  else
    timeout $((seconds + 120)) "$binary" -fork=1 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
      -max_total_time="$seconds" -timeout=30 -max_len=4096 -artifact_prefix="$crashes/" \
      "$corpus" "$seeds" >"$logs/fuzz.log" 2>&1 || status=$?
  fi
  # Inputs that took over ten seconds are noted, not counted as faults: the
  # sanitizers make every run several times slower.
  for file in "$crashes"/slow-unit-*; do
    [ -e "$file" ] && mv "$file" "$slow/"
  done
  local runs
  runs=$(grep -oE '^#[0-9]+|^Done [0-9]+' "$logs/fuzz.log" | tail -1 | grep -oE '[0-9]+' || true)
  echo "$target: $count seeds, $(wc -l <"$report.seeds") failing; ${runs:-no} inputs in $budget," \
    "corpus $(find "$corpus" -type f | wc -l) files" >"$report.run"
  # With crashes, libFuzzer ends with the status of the last one.
  if [ $status -ne 0 ] && [ -z "$(ls -A "$crashes")" ]; then
    echo "  the fuzzing run ended with status $status"$'\t'"$logs/fuzz.log" >>"$report.found"
  fi
  for file in "$crashes"/*; do
    [ -e "$file" ] || continue
    name=$(basename "$file")
    timeout 120 "$binary" "$file" >"$logs/replay-$name.log" 2>&1 || true
    echo "  $(first_fault "$logs/replay-$name.log")"$'\t'"$file" >>"$report.found"
  done
}

budget=${fixed_runs:+one process from a fixed seed}
budget=${budget:-${seconds}s}
each=${fixed_runs:+$fixed_runs inputs from a fixed seed}
echo "== Fuzz targets: ${targets[*]}, ${each:-${seconds}s} each (scratch folder $work)" >&2
pids=()
for target in "${targets[@]}"; do
  # (The shell's own notes of each aborted run would only repeat the report.)
  run_target "$target" 2>/dev/null &
  pids+=($!)
done
for pid in "${pids[@]}"; do
  wait "$pid" || true
done

failed=0
for target in "${targets[@]}"; do
  report=$work/report/$target
  cat "$report.run" >&2
  # Each failing seed, then one line for each kind of fault found (numbers
  # aside) with the count of its inputs and one of them.
  awk -F'\t' '{ printf "%s\n      %s\n", $1, $2 }' "$report.seeds" >&2
  awk -F'\t' '{ kind = $1; gsub(/[-+]?([0-9][0-9.e+-]*|nan|inf)/, "#", kind); print kind "\t" $0 }' "$report.found" |
    sort -t$'\t' -k1,1 -k3,3 |
    awk -F'\t' '
      function flush() { if (count) printf "  found: %s\n      %d input(s), e.g. %s\n", substr(line, 3), count, file }
      $1 != kind { flush(); kind = $1; line = $2; file = $3; count = 0 }
      { count++ }
      END { flush() }' >&2
  slow=("$work/slow/$target"/*)
  if [ -e "${slow[0]}" ]; then
    echo "  note: ${#slow[@]} slow input(s), over 10 s each under the sanitizers, e.g. ${slow[0]}" >&2
  fi
  if [ -s "$report.seeds" ] || [ -s "$report.found" ]; then
    failed=1
  fi
done
if [ $failed -ne 0 ]; then
  echo "Fuzzing found faults: the crash files are in $work/crashes, the seeds in $work/seeds," \
    "the logs in $work/logs." >&2
  echo "Reproduce one with build-fuzz/bin/fuzz_TARGET FILE (ZANTIQ_FUZZ_SHOW=1 to see any input decoded)." >&2
  exit 1
fi
echo "Fuzzing found nothing." >&2
# A folder of our own making goes once it has nothing to show.
[ -n "$keep" ] || rm -rf "$work"
