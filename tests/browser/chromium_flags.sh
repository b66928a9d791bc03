# What every browser check shares, sourced by the checks: finding Chromium
# or skipping without it (find_chromium), and running it headless
# (browser).  The flags: no sandbox (CI runs as root), no GPU, no
# shared-memory folder (a container's /dev/shm may be small), no scroll bars
# in screenshots, no first-run pages or extensions.  Each run adds a profile
# folder of its own.
chromium_flags=(--headless --no-sandbox --disable-gpu --disable-dev-shm-usage --hide-scrollbars --no-first-run
  --disable-extensions)

# Chromium's program into $chromium.  Without it the check named NAME is
# skipped (exit 77), except under scripts/test.sh, which installs it
# ($ZANTIQ_BROWSER_REQUIRED), or in CI ($CI), where it fails (exit 1).
#   find_chromium NAME
find_chromium() {
  chromium=$(command -v chromium || command -v chromium-browser || true)
  [ -n "$chromium" ] && return 0
  local why="chromium is not installed (scripts/setup.sh chromium fonts-dejavu-core installs it)"
  if [ -n "${ZANTIQ_BROWSER_REQUIRED:-}${CI:-}" ]; then
    echo "$1: $why" >&2
    exit 1
  fi
  echo "$1: skipped: $why"
  exit 77
}

# Chromium with these flags and ARGS, its log on standard error, for at
# most 120 seconds; a profile of its own for each run, in the folder
# $browser_profiles, so that parallel runs do not meet.
#   browser ARGS...
browser() {
  local profile status
  profile=$(mktemp -d "$browser_profiles/profile.XXXXXX")
  timeout 120 "$chromium" "${chromium_flags[@]}" --user-data-dir="$profile" --enable-logging=stderr --v=0 "$@"
  status=$?
  rm -rf "$profile"
  return $status
}
