#!/usr/bin/env bash
# Starts or stops the Wine session of the Windows tests, for the prefix in
# WINEPREFIX.
#   start: makes the prefix when it is missing, sets the null display
#          driver (message boxes are real, invisible, and block until the
#          tests answer them), then starts a persistent wineserver and
#          warms it up, all apart from the caller's output: Wine's helper
#          processes would otherwise hold ctest's pipes open to the time-out.
#   stop:  stops that wineserver.
#   wine-session.sh start|stop [WINE]
set -euo pipefail
: "${WINEPREFIX:?must name the prefix of the tests}"
wine=${2:-wine}
quiet() { "$@" </dev/null >/dev/null 2>&1; }
case ${1:-} in
  start)
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
      quiet wineboot -i
    fi
    if ! grep -qs '^"Graphics"="null"' "$WINEPREFIX/user.reg"; then
      quiet "$wine" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f
      wineserver -w  # the registry is written when the server ends
    fi
    grep -qs '^"Graphics"="null"' "$WINEPREFIX/user.reg" || { echo "the null driver is not set" >&2; exit 1; }
    quiet wineserver -p || true  # already running: it goes on serving
    quiet "$wine" cmd /c exit
    ;;
  stop)
    quiet wineserver -k || true
    ;;
  *)
    echo "usage: wine-session.sh start|stop [WINE]" >&2
    exit 2
    ;;
esac
