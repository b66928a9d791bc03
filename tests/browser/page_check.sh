#!/usr/bin/env bash
# The session page as a person sees it, in headless Chromium.
#   page_check.sh CASE ZANTIQ ZANTIQ.XLL OUTDIR
# CASE is one of
#   tour      the tour's page: it loads with no console message, and in every
#             dialog box no item overlaps another (but inside a group box),
#             none cuts off its text unmarked, every one lies inside the box;
#             a screenshot of the whole page is left in OUTDIR/tour.png
#   overlap   a copy of the tour's page with an item moved onto another: the
#             check must find the overlap
#   clipped   a copy with a label narrowed under its text: the check must
#             find it clipped
#   marked    a copy with a label narrowed but its overflow marked by an
#             ellipsis: the check must find it marked, and no fault
#   escape    page_escape.zq's page: its texts that read as markup show as
#             text and bring no script element
# Without chromium the case is skipped (exit 77), except under
# scripts/test.sh, which installs it ($ZANTIQ_BROWSER_REQUIRED), or in CI
# ($CI), where it fails (find_chromium of chromium_flags.sh).
set -euo pipefail
case_name=$1 zantiq=$2 xll=$3 out=$4
here=$(cd "$(dirname "$0")" && pwd)
source "$here/chromium_flags.sh"
mkdir -p "$out"
find_chromium page_check
browser_profiles=$out

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# The page, loaded as it is: no console message at all (it runs no script,
# so any is an error: a refused resource, a blocked script).
check_console() {
  local page=$1
  browser --dump-dom "file://$page" >"$out/plain.dom" 2>"$out/plain.log" || fail "chromium could not load $page"
  if grep -q "CONSOLE" "$out/plain.log"; then
    grep "CONSOLE" "$out/plain.log" >&2
    fail "the page logs to the console"
  fi
  grep -q "</html>" "$out/plain.dom" || fail "the page did not load"
}

# A copy of `page` without its content security policy (which would refuse
# the checking script), with `probes` and the checking script before
# </body>; prints the findings.
measure() {
  local page=$1 copy=$2 probes=${3:-}
  {
    grep -v 'http-equiv="Content-Security-Policy"' "$page" | sed '/^<\/body>$/,$d'
    [ -n "$probes" ] && printf '<script>window.pageProbes = %s;</script>\n' "$probes"
    printf '<script>\n'
    cat "$here/page_check.js"
    printf '</script>\n</body>\n</html>\n'
  } >"$copy"
  browser --dump-dom "file://$copy" >"$copy.dom" 2>"$copy.log" || fail "chromium could not load $copy"
  if grep -q "CONSOLE" "$copy.log"; then
    grep "CONSOLE" "$copy.log" >&2
    fail "the checked copy logs to the console"
  fi
  sed -n '/page-check begin/,/page-check end/p' "$copy.dom" | sed '1d;$d'
}

tour_page() {
  "$zantiq" --xll "$xll" demo --html "$out/tour.html" >"$out/tour.txt" || fail "the tour failed"
  grep -q "The session as a web page: " "$out/tour.txt" || fail "the tour did not say where its page is"
}

# Replaces, in the Diagonalize box of the tour's page (the first with edit
# boxes), the style of the item of row ROW by STYLE.
plant() {
  local row=$1 style=$2 copy=$3
  perl -0pe 's/(<figure class="dialog" data-dialog="(\d+)"><div class="window"><div class="titlebar"[^>]*>Diagonalize<.*?data-row="'"$row"'"[^>]*? style=")[^"]*/${1}'"$style"'/s' \
    "$out/tour.html" >"$copy"
  cmp -s "$out/tour.html" "$copy" && fail "nothing was planted"
  return 0
}

faults() { grep -E '^(outside|overlap|clipped):' || true; }

# The tour's page with row ROW of the first box moved to STYLE, measured:
# the findings (left in $findings) must hold a line matching PATTERN.
planted_finding() {
  local row=$1 style=$2 pattern=$3 what=$4
  tour_page
  plant "$row" "$style" "$out/$case_name.html"
  findings=$(measure "$out/$case_name.html" "$out/$case_name-checked.html")
  echo "$findings"
  grep -q "$pattern" <<<"$findings" || fail "$what was not found"
}

case $case_name in
tour)
  tour_page
  check_console "$out/tour.html"
  findings=$(measure "$out/tour.html" "$out/tour-checked.html")
  echo "$findings"
  dialogs=$(sed -n 's/^dialogs //p' <<<"$findings")
  [ "${dialogs:-0}" -ge 8 ] || fail "the page shows ${dialogs:-no} dialog boxes, not the tour's"
  [ -z "$(faults <<<"$findings")" ] || fail "the tour's dialog boxes are not drawn true: $(faults <<<"$findings")"
  height=$(sed -n 's/^height //p' <<<"$findings")
  browser --screenshot="$out/tour.png" --window-size=1200,"${height:-8000}" "file://$out/tour.html" \
    >/dev/null 2>&1 || fail "no screenshot"
  echo "screenshot: $out/tour.png"
  # The Polynomial Fit box alone, as docs/images/dialog-polynomial-fit.png shows it.
  perl -0ne 'if (m{^(.*?)<body>.*?(<figure class="dialog"(?:(?!</figure>).)*?>Polynomial Fit<.*?</figure>)}s) {
      my ($head, $box) = ($1, $2); $box =~ s/<figure /<figure style="margin:0" /;
      print $head, "<body style=\"margin:8px\">", $box, "</body></html>\n" }' \
    "$out/tour.html" >"$out/dialog.html"
  browser --screenshot="$out/dialog-polynomial-fit.png" --window-size=402,286 "file://$out/dialog.html" \
    >/dev/null 2>&1 || fail "no screenshot of the box"
  echo "screenshot: $out/dialog-polynomial-fit.png"
  ;;
overlap)
  planted_finding 3 "left:15px;top:20px;height:16px" '^overlap: dialog [0-9]* "Diagonalize" row 1 and row 3$' \
    "the planted overlap"
  ;;
clipped)
  planted_finding 1 "left:15px;top:20px;height:16px;width:30px;text-overflow:clip" \
    '^clipped: dialog [0-9]* "Diagonalize" row 1$' "the planted clipped label"
  ;;
marked)
  planted_finding 1 "left:15px;top:20px;height:16px;width:30px" '^marked: dialog [0-9]* "Diagonalize" row 1$' \
    "the marked overflow"
  [ -z "$(faults <<<"$findings")" ] || fail "a marked overflow counted as a fault: $(faults <<<"$findings")"
  ;;
escape)
  "$zantiq" --xll "$xll" run "$here/page_escape.zq" --html "$out/escape.html" >"$out/escape.txt" ||
    fail "page_escape.zq failed"
  check_console "$out/escape.html"
  probes='["<script>alert(1)<\/script> \"&'"'"'", "<script>alert(3)<\/script>", "\"&'"'"'", "<b>bold</b> & '"'"'x'"'"'", "<i>&'"'"'x", "<img src=x onerror=alert(2)>\"\"&'"'"'"]'
  findings=$(measure "$out/escape.html" "$out/escape-checked.html" "$probes")
  echo "$findings"
  if grep -q ': missing$' <<<"$findings"; then fail "texts of the session do not show as text"; fi
  [ "$(grep -c ': shown$' <<<"$findings")" -eq 6 ] || fail "not every text was looked for"
  grep -qx 'scripts 2' <<<"$findings" || fail "the page holds a script element of its own"
  grep -qx 'markup 0' <<<"$findings" || fail "an element came from a session's text"
  ;;
*)
  echo "unknown case $case_name" >&2
  exit 2
  ;;
esac
echo "passed: $case_name"
