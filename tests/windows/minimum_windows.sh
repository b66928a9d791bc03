#!/usr/bin/env bash
# Runs the program windows_minimum_load with Wine set, for that program
# alone, to the oldest Windows that the module's header states: Wine's
# per-program setting HKCU\Software\Wine\AppDefaults\<program>\Version, so
# that the other tests, which run at the same time in the same prefix, keep
# the prefix's own version.
#   minimum_windows.sh WINE PROGRAM MODULE WINE_VERSION MAJOR MINOR
# WINE_VERSION is Wine's name of that Windows (win2k, winxp64).
set -euo pipefail
[ $# -eq 6 ] || { echo "usage: minimum_windows.sh WINE PROGRAM MODULE WINE_VERSION MAJOR MINOR" >&2; exit 2; }
wine=$1 program=$2 module=$3 version=$4 major=$5 minor=$6
: "${WINEPREFIX:?must name the prefix of the tests}"
key="HKCU\\Software\\Wine\\AppDefaults\\$(basename "$program")"
"$wine" reg add "$key" /v Version /d "$version" /f </dev/null >/dev/null 2>&1 ||
  { echo "could not set Windows version $version for $(basename "$program")" >&2; exit 1; }
"$wine" "$program" "$module" "$major" "$minor" </dev/null | tr -d '\r'
