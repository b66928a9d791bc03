#!/usr/bin/env bash
# The first call of each worksheet function in a fresh process beside a warm
# one: zantiq_first_call run RUNS times per function (21 unless given), the
# median of its first-to-warm ratios and of its page faults, and beside them a
# warm call made with the processor's caches emptied (cold) and first / cold.
#   bash bench/first_call.sh [RUNS] [BUILD_DIR]
set -euo pipefail
runs=${1:-21}
build=${2:-build}
program="$build/bin/zantiq_first_call"
[[ -x $program ]] || { echo "first_call.sh: build $program first" >&2; exit 1; }
printf '%-13s %9s %9s %6s %9s %10s %13s %12s\n' function "first us" "warm us" ratio "cold us" first/cold "first faults" "warm faults"
for function in CubicSplines CalcSpline Diagonalize MODensity; do
    for ((i = 0; i < runs; ++i)); do "$program" "$function"; done |
        awk -v name="$function" '
            { first[NR] = $1; warm[NR] = $2; ratio[NR] = $1 / $2; cold[NR] = $3; coldRatio[NR] = $1 / $3; ff[NR] = $4; wf[NR] = $5 }
            function median(a, n,   i, j, t) {
                for (i = 2; i <= n; ++i) for (j = i; j > 1 && a[j - 1] > a[j]; --j) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
                return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
            }
            END { printf "%-13s %9.1f %9.1f %6.2f %9.1f %10.2f %13d %12d\n", name, median(first, NR), median(warm, NR),
                  median(ratio, NR), median(cold, NR), median(coldRatio, NR), median(ff, NR), median(wf, NR) }'
done
