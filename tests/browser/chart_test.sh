#!/usr/bin/env bash
# The charts of the tour, of "zantiq call --plot" for every worksheet
# function, of "zantiq fit --plot" and of the edge cases of chart_edges.zq,
# drawn into OUT and checked in headless
# Chromium (chart_check.sh); their screenshots stay in OUT/screenshots for a
# person to look at.
#   chart_test.sh ZANTIQ ZANTIQ.XLL EXAMPLES OUT
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
zantiq=$1 xll=$2 examples=$3 out=$4
rm -rf "$out"
mkdir -p "$out/tour"
(cd "$out/tour" && "$zantiq" --xll "$xll" demo >transcript.txt)
charts=("$out"/tour/zantiq-tour/*.svg)
[ ${#charts[@]} -eq 5 ] || { echo "chart_test: the tour wrote ${#charts[@]} charts, not 5" >&2; exit 1; }
e=$examples
call() {  # NAME FUNCTION ARG...
  local name=$1
  shift
  "$zantiq" --xll "$xll" call "$@" --plot "$out/$name.svg" >/dev/null
  charts+=("$out/$name.svg")
}
call diagonalize Diagonalize "$e/butadiene.csv"
call modensity MODensity "$e/butadiene_orbitals.csv" 2,2,0,0
call polycurvefit PolyCurvefit "$e/calibration_conc.csv" "$e/calibration_abs.csv" 2
call smoothsg SmoothSG "$e/noisy.csv" 2 0
call smoothsg_derivative SmoothSG "$e/noisy.csv" 2 1
call smoothwt SmoothWt "$e/noisy.csv" "1,2,1"
call cubicsplines CubicSplines "$e/titration_volume.csv" "$e/titration_ph.csv"
call calcspline CalcSpline "$e/titration_volume.csv" "$e/titration_spline.csv" "7.5;12.5;19.75;20.25;35"
cp "$here/chart_edges.zq" "$out/edges.zq"
"$zantiq" --xll "$xll" run "$out/edges.zq" >/dev/null
charts+=("$out"/extremes.svg "$out"/constant.svg "$out"/row.svg "$out"/tiny_levels.svg)
"$zantiq" --xll "$xll" fit "$e/decay.csv" "p1*exp(-p2*x)" 100,0.5 --plot "$out/fit.svg" >/dev/null
charts+=("$out/fit.svg")
exec bash "$here/chart_check.sh" --screenshots "$out/screenshots" "${charts[@]}"
