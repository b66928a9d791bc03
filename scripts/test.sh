#!/usr/bin/env bash
# Builds and runs the whole test suite: once as built for use, once under
# AddressSanitizer and UndefinedBehaviorSanitizer with leak checking, each
# fuzz target on 20000 inputs from a fixed seed, the benchmarks once each as a smoke test,
# and then the Windows pass (the module cross-built for 64-bit and for
# 32-bit Windows and tested under Wine).  Builds and tests run JOBS jobs at
# once (default: the machine's cores), here and in the scripts it calls.
set -euo pipefail
cd "$(dirname "$0")/.."
# chromium and its font: the browser checks of tests/browser/, which look
# at the session page as a person sees it (headless); here they must run.
scripts/setup.sh chromium fonts-dejavu-core
export ZANTIQ_BROWSER_REQUIRED=1
jobs=${JOBS:-$(nproc)}
if ! [[ $jobs =~ ^[1-9][0-9]*$ ]]; then
  echo "JOBS must be a whole number from 1 (it is '$jobs')" >&2
  exit 2
fi

echo "== Build and test" >&2
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZANTIQ_WARNINGS_AS_ERRORS=ON >/dev/null
cmake --build build -j "$jobs"
(cd build && ctest -j "$jobs" --output-on-failure --timeout 300)

echo "== The same suite under AddressSanitizer, UndefinedBehaviorSanitizer and LeakSanitizer" >&2
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DZANTIQ_SANITIZE=ON -DZANTIQ_BENCHMARKS=OFF -DZANTIQ_WARNINGS_AS_ERRORS=ON >/dev/null
cmake --build build-asan -j "$jobs"
(cd build-asan &&
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest -j "$jobs" --output-on-failure --timeout 600)

echo "== Fuzz targets: the seed cases, then 20000 inputs each from a fixed seed" >&2
bash scripts/fuzz.sh --runs 20000

echo "== Benchmarks, one short run" >&2
build/bin/zantiq_bench --benchmark_min_time=0.01 >/dev/null
bash bench/first_call.sh 1 build >/dev/null

echo "== The Windows pass: ZANTIQ.XLL cross-built for 64-bit and 32-bit Windows and tested under Wine" >&2
bash scripts/test-windows.sh
echo "All tests passed." >&2
