#!/usr/bin/env bash
# Builds the release artefacts of the project's version (CMakeLists.txt)
# into dist/, each built, tested and checked here:
#   zantiq-VERSION-windows.zip        the two Windows modules, stripped, as
#                                     x64/ZANTIQ.XLL and x86/ZANTIQ.XLL, with
#                                     the install guide and the licence
#   zantiq-VERSION-windows-debug.zip  their debug information, for crash reports
# For a Debian 12 machine, as root where packages are still missing.
# Builds and tests run JOBS jobs at once (default: the machine's cores).
#   release.sh
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc)}
if ! [[ $jobs =~ ^[1-9][0-9]*$ ]]; then
  echo "JOBS must be a whole number from 1 (it is '$jobs')" >&2
  exit 2
fi
[ $# -eq 0 ] || { echo "usage: release.sh" >&2; exit 2; }
rm -rf dist
mkdir -p dist

# Windows: the modules that the Windows pass builds and tests are the ones
# packed (scripts/windows-zip.sh checks the ZIPs).
echo "== Windows: the two modules, built and tested under Wine" >&2
JOBS=$jobs bash scripts/test-windows.sh 64 32
echo "== Windows: the ZIPs" >&2
bash scripts/windows-zip.sh dist

# Linux: the stand-in host's Debian package goes here, into dist/ as well.

echo "The release artefacts, in dist/:" >&2
ls -l dist >&2
