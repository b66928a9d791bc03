#!/usr/bin/env bash
# The Debian package of the stand-in host, built from BUILD and installed
# into a scratch root with dpkg -x (no root needed): its control fields,
# the files in their places, and the installed command running the tour and
# a call from there, finding its module and tour relative to itself.
#   tests/release/debian_package.sh BUILD VERSION [LIBDIR [DEB]]
# LIBDIR is the build's CMAKE_INSTALL_LIBDIR (lib, or lib/TRIPLET when it
# was configured for the prefix /usr).  DEB is a package already packed
# from BUILD (the release's), checked as it is instead of a new one.
set -euo pipefail
build=$(cd "$1" && pwd)
version=$2
module=usr/${3:-lib}/zantiq/ZANTIQ.XLL
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}

if [ -n "${4:-}" ]; then
  deb=$(realpath "$4")
else
  cpack --config "$build/CPackConfig.cmake" -G DEB -B "$scratch/out" >"$scratch/cpack.log" 2>&1 ||
    { cat "$scratch/cpack.log" >&2; exit 1; }
  deb=$scratch/out/zantiq_${version}_$(dpkg --print-architecture).deb
fi
[ -f "$deb" ] || { ls "$scratch/out" >&2; echo "FAILED: no $deb" >&2; exit 1; }

# The control fields: the project's name and version, a maintainer, a
# description, the libraries the command and the module link, and muparser,
# which the host loads when it reads a formula (the command links the C++
# run time statically, and the module needs none).
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = zantiq ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)', the project's is $version"
[[ $(field Maintainer) =~ ^[^\<]+\ \<[^\>]+@[^\>]+\>$ ]] || fail "Maintainer is '$(field Maintainer)'"
[ -n "$(field Description)" ] || fail "no Description"
depends=$(field Depends)
for library in libc6 libmuparser2v5; do
  [[ ", $depends," == *", $library ("* ]] || fail "Depends ($depends) lacks $library"
done
# Neither the command nor the module loads the shared C++ run time at start
# (but under the sanitizers, whose run times want it).
if [[ ", $depends," != *", libasan"* ]]; then
  [[ ", $depends," != *", libstdc++6 ("* ]] || fail "Depends ($depends) names libstdc++6: a program links it"
fi

# The files in their places.
contents=$(dpkg-deb -c "$deb" | awk '{print $NF}')
for path in ./usr/bin/zantiq "./$module" ./usr/share/man/man1/zantiq.1.gz \
  ./usr/share/zantiq/examples/tour.zq ./usr/share/zantiq/examples/butadiene.csv \
  ./usr/share/doc/zantiq/README.md ./usr/share/doc/zantiq/CHANGELOG.md ./usr/share/doc/zantiq/copyright \
  ./usr/share/doc/zantiq/docs/cli.md; do
  grep -qxF "$path" <<<"$contents" || fail "the package has no $path"
done

root=$scratch/root
dpkg -x "$deb" "$root"
page=$(cd "$(dirname "$0")/../.." && pwd)/man/zantiq.1
zcat "$root/usr/share/man/man1/zantiq.1.gz" | cmp -s - "$page" || fail "the installed manual page is not man/zantiq.1"
# Every macro known and well used: groff warns of nothing.
warnings=$(groff -man -ww -z "$page" 2>&1) || fail "groff cannot read the manual page"
[ -z "$warnings" ] || fail "groff warns of the manual page: $warnings"

# The installed command, run from a folder of its own with nothing pointing
# it at the build: its version, the tour (the same transcript as the
# build's but for the module's path) and a call.
zantiq=$root/usr/bin/zantiq
mkdir "$scratch/work"
cd "$scratch/work"
run() { env -u ZANTIQ_XLL -u ZANTIQ_TOUR "$@"; }
[ "$(run "$zantiq" --version)" = "zantiq $version" ] || fail "--version says '$(run "$zantiq" --version)'"
if run "$zantiq" demo >"$scratch/installed.txt" 2>"$scratch/installed.err"; then
  run "$build/bin/zantiq" demo 2>/dev/null |
    sed "s|^Loaded .*/ZANTIQ.XLL and opened it\.\$|Loaded $root/$module and opened it.|" \
      >"$scratch/built.txt"
  grep -qxF "Loaded $root/$module and opened it." "$scratch/installed.txt" ||
    fail "the installed tour did not load the installed module"
  diff -u "$scratch/built.txt" "$scratch/installed.txt" >&2 || fail "the installed tour's transcript differs"
  [ -s "$scratch/installed.err" ] && fail "the installed tour wrote to standard error: $(cat "$scratch/installed.err")"
else
  fail "the installed zantiq demo exited with $?: $(cat "$scratch/installed.err")"
fi
answer=$(run "$zantiq" call Diagonalize "2,1;1,2" 2>&1) || fail "the installed zantiq call exited with $?"
expected='0.7071067811865476,0.7071067811865476
0.7071067811865476,-0.7071067811865476
3.0000000000000004,1.0000000000000002'
[ "$answer" = "$expected" ] || fail "the installed zantiq call answered: $answer"

# Without the installed module and tour, the command names their installed
# places: it looked for them there, not in the build.
rm -f "$root/$module" "$root/usr/share/zantiq/examples/tour.zq"
message=$(run "$zantiq" call Diagonalize 1 2>&1) && fail "a call without the module succeeded"
[ "$message" = "zantiq: cannot find $root/$module" ] || fail "without the module: $message"
message=$(run "$zantiq" demo 2>&1) && fail "the tour without its file succeeded"
[[ $message == "zantiq: cannot read the tour $root/usr/share/zantiq/examples/tour.zq: "* ]] ||
  fail "without the tour: $message"

if [ "$failures" -ne 0 ]; then
  echo "$failures failed" >&2
  exit 1
fi
echo "the Debian package zantiq $version installs and runs the tour"
