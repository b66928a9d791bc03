#!/usr/bin/env bash
# Builds ZANTIQ.XLL and the zantiq command, then runs the bundled tour of
# the add-in in the stand-in host.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target zantiq zantiq_xll >/dev/null
exec build/bin/zantiq demo
