#!/usr/bin/env bash
# Renders each SVG chart in headless Chromium with chart_check.js and
# prints what the check found.  Exit code: 0 every chart passed, 1 a chart
# has a finding, 2 a chart could not be rendered, 77 (a skip) no chromium;
# under scripts/test.sh and in CI, which install it, no chromium fails
# (exit 1, find_chromium of chromium_flags.sh).
#   chart_check.sh [--screenshots DIR] CHART.svg...
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
shots=""
if [ "${1:-}" = "--screenshots" ]; then
  shots=$2
  shift 2
  mkdir -p "$shots"
fi
source "$here/chromium_flags.sh"
find_chromium chart_check
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The runs' profiles stay in the temporary folder.
browser_profiles=$work
status=0
for chart in "$@"; do
  page="$work/page.html"
  {
    printf '<!DOCTYPE html><html><head><meta charset="utf-8"><style>body{margin:0}</style></head><body>\n'
    cat "$chart"
    printf '<script>\n'
    cat "$here/chart_check.js"
    printf '</script></body></html>\n'
  } >"$page"
  if ! dom=$(browser --virtual-time-budget=5000 --dump-dom "file://$page" 2>"$work/log"); then
    echo "chart_check: $chart: chromium failed:" >&2
    cat "$work/log" >&2
    exit 2
  fi
  findings=$(printf '%s' "$dom" | tr '\n' '\001' | sed -n 's/.*<pre id="chart-findings">\([^<]*\)<\/pre>.*/\1/p' | tr '\001' '\n')
  if [ -z "$findings" ]; then
    echo "chart_check: $chart: the check wrote no findings" >&2
    status=2
  elif [ "$findings" != "ok" ]; then
    printf '%s: %s\n' "$chart" "$findings" | sed 's/&quot;/"/g; s/&amp;/\&/g; s/&lt;/</g; s/&gt;/>/g'
    status=$((status > 1 ? status : 1))
  else
    echo "$chart: ok"
  fi
  if [ -n "$shots" ]; then
    name=$(basename "$chart" .svg)
    browser --screenshot="$shots/$name.png" --window-size=800,500 "file://$(cd "$(dirname "$chart")" && pwd)/$(basename "$chart")" 2>/dev/null || {
      echo "chart_check: no screenshot of $chart" >&2
      status=2
    }
  fi
done
exit $status
