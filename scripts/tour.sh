#!/usr/bin/env bash
# Builds ZANTIQ.XLL and the zantiq command, then runs the bundled tour of
# the add-in in the stand-in host; its charts and the session as a web
# page go into build/zantiq-tour/.  The build runs JOBS jobs at once
# (default: the machine's cores).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc)}
if ! [[ $jobs =~ ^[1-9][0-9]*$ ]]; then
  echo "JOBS must be a whole number from 1 (it is '$jobs')" >&2
  exit 2
fi
scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$jobs" --target zantiq zantiq_xll >/dev/null
cd build
exec bin/zantiq demo
