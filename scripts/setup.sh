#!/usr/bin/env bash
# Installs the Debian packages that building and testing Zantiq needs, when
# they are missing: the compiler, CMake, GoogleTest, Google Benchmark,
# muparser (the host's formula macros) and MPFR (a test only: the wide
# numbers against its correctly rounded results), and any further PACKAGEs
# given.
#   scripts/setup.sh [PACKAGE...]
# Needs root (or sudo) only when something is missing.
set -euo pipefail

packages=(g++ cmake make libgtest-dev libbenchmark-dev libmuparser-dev
  libmpfr-dev  # the test of the wide numbers only; without it that test is not built
  chromium fonts-dejavu-core  # tests/browser/: the charts rendered and checked in headless Chromium, in the font their widths assume
  "$@")
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing ${missing[*]}" >&2
if [ "$(id -u)" -eq 0 ]; then
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
elif command -v sudo >/dev/null; then
  sudo apt-get update -qq
  sudo DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
  echo "Please install: ${missing[*]}" >&2
  exit 1
fi
