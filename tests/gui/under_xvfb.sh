#!/usr/bin/env bash
# Runs a test program on a real X server: an Xvfb of its own, without a
# window manager, so that nothing activates a window unless the X server
# itself gives it the focus. Exits 77 (skipped) when Xvfb is not installed.
#   under_xvfb.sh PROGRAM [ARGS...]
# The server listens on its Unix socket only (-nolisten tcp), picks a free
# display number itself (-displayfd) and is ended by its process id.
set -euo pipefail

if ! command -v Xvfb >/dev/null; then
  echo "Xvfb is not installed (Debian package xvfb): skipped"
  exit 77
fi

work=$(mktemp -d)
xvfb=
cleanup() {
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -nolisten tcp -screen 0 1920x1080x24 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
for _ in $(seq 100); do # up to 10 s for the display number
  [ -s "$work/display" ] && break
  kill -0 "$xvfb" 2>/dev/null || { cat "$work/xvfb.log" >&2; exit 1; }
  sleep 0.1
done
display=$(tr -d '\n' <"$work/display")
if [ -z "$display" ]; then
  echo "Xvfb gave no display number within 10 s" >&2
  exit 1
fi

DISPLAY=":$display" QT_QPA_PLATFORM=xcb timeout 120 "$@"
