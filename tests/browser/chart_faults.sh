#!/usr/bin/env bash
# The browser check must catch what a person would see wrong: a copy of a
# chart with one point moved off its value, one with a line's vertex moved,
# one with two labels on top of each other and one with a label cut by the
# picture's edge each fail it, with the finding named; the chart itself
# passes.
#   chart_faults.sh ZANTIQ ZANTIQ.XLL EXAMPLES OUT
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
zantiq=$1 xll=$2 examples=$3 out=$4
rm -rf "$out"
mkdir -p "$out"
chart="$out/polycurvefit.svg"
"$zantiq" --xll "$xll" call PolyCurvefit "$examples/calibration_conc.csv" "$examples/calibration_abs.csv" 2 \
  --plot "$chart" >/dev/null
status=0
bash "$here/chart_check.sh" "$chart" || { status=$?; [ $status -eq 77 ] && exit 77; echo "the chart itself fails" >&2; exit 1; }
# Each case: a name, a sed program planting the fault, the finding expected
# (the overlap: the first y tick label written twice, in the same place).
cases=(
  'point|0,/<circle class="mark" cx="/s/<circle class="mark" cx="\([0-9.]*\)"/<circle class="mark" cx="1\1"/|point x'
  'vertex|0,/<polyline class="line" points="/s/<polyline class="line" points="\([0-9.]*\),\([0-9.]*\)/<polyline class="line" points="\1,1\2/|line y'
  'overlap|0,/class="ytick"/{/class="ytick"/p}|" overlap$'
  'edge|s/<text class="title" x="[0-9.]*"/<text class="title" x="5"/|cut by the picture'
)
for entry in "${cases[@]}"; do
  IFS='|' read -r name program expected <<<"$entry"
  planted="$out/planted_$name.svg"
  sed "$program" "$chart" >"$planted"
  if cmp -s "$chart" "$planted"; then
    echo "chart_faults: $name: the fault was not planted" >&2
    status=1
    continue
  fi
  set +e
  findings=$(bash "$here/chart_check.sh" "$planted" 2>&1)
  code=$?
  set -e
  if [ $code -ne 1 ] || ! grep -q "$expected" <<<"$findings"; then
    echo "chart_faults: $name: not caught (exit $code): $findings" >&2
    status=1
  else
    echo "chart_faults: $name caught: $(grep -m1 "$expected" <<<"$findings")"
  fi
done
exit $status
