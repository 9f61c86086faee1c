#!/usr/bin/env bash
# marbek.exe, the window, under Wine on an X server of its own (Xvfb, no
# window manager), against the Linux window on the same server:
#   - it starts and shows its window, and `marbek.exe demo.hex` fills the
#     dump (a picture of the screen, against one without a file);
#   - it writes its settings file beside itself when closed as by the close
#     button (Alt+F4), and when the session ends (log-off);
#   - a send started from it by a key press (Ctrl+Return) through COM5,
#     orba-sim on a pseudo-terminal behind it, leaves the image in the SRAM
#     and the same bytes on the wire as the same send from the Linux window.
#
# Usage: wine_window_test.sh LINUX_MARBEK ORBA_SIM EXE EXAMPLES_DIR
# Exit status: 0 when every check passed, 1 when one failed, 77 (skipped)
# when Wine, Xvfb, xdotool or the .exe is missing, unless
# MARBEK_WINDOWS_WINDOW_REQUIRED=1 (CI, which builds the Qt): then a skip
# fails. MARBEK_SHOT_DIR, when set, keeps the pictures there.
set -uo pipefail

linux_marbek=$1 orba_sim=$2 exe=$3 examples=$4
here=$(cd "$(dirname "$0")" && pwd)
. "$here/wine_common.sh"

skip() { # WHY
  if [ "${MARBEK_WINDOWS_WINDOW_REQUIRED:-0}" = 1 ]; then
    echo "FAIL: required, but $1"
    exit 1
  fi
  echo "SKIP: $1"
  exit 77
}
[ -f "$exe" ] || skip "$exe is missing: scripts/build-windows --window builds it (about half an hour on two cores, once)"
[ -x "$wine" ] || skip "$wine is missing (scripts/setup --tests installs wine64)"
for tool in Xvfb xdotool xwininfo; do
  command -v "$tool" >/dev/null || skip "$tool is missing (scripts/setup --tests installs it)"
done
linux_marbek=$(realpath "$linux_marbek") orba_sim=$(realpath "$orba_sim")
exe=$(realpath "$exe") examples=$(realpath "$examples")
wine_work

# The X server: its own display number, its screen in a file ($work/fb).
xvfb_pid=
window_pid=
window_cleanup() {
  pids="$window_pid $xvfb_pid"
  wine_cleanup
}
trap window_cleanup EXIT
mkdir -p "$work/fb"
Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x1024x24 -fbdir "$work/fb" 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
[ -s "$work/display" ] || { echo "FAIL: Xvfb gave no display number within 10 s"; exit 1; }
export DISPLAY=":$(tr -d '\n' <"$work/display")"
wine_boot

# An app folder each: the program and, beside it, its settings file.
app_folder() { # NAME PROGRAM
  rm -rf "${work:?}/$1"
  mkdir -p "$work/$1"
  cp "$2" "$work/$1/"
}

# Starts a program of an app folder in the background; its window is
# $window once shown (within 60 s: Wine's first start is slow).
# A Wine start that shows no window (Wine's own failure, now and then on a
# loaded machine) is tried once more; Wine's error lines say why.
start_window() { # PROGRAM [ARGS]
  local program=$1 try
  shift
  for try in 1 2; do
    case $program in
    *.exe) (cd "$work/files" && WINEDEBUG=-all,err+all exec "$wine" "$program" "$@") >"$work/window.out" 2>&1 & ;;
    *) (cd "$work/files" && QT_QPA_PLATFORM=xcb exec "$program" "$@") >"$work/window.out" 2>&1 & ;;
    esac
    window_pid=$!
    window=$(timeout 60 xdotool search --sync --onlyvisible --name '^MARBEK beta' 2>"$work/xdotool.err" | head -n 1)
    if [ -n "$window" ]; then
      xdotool windowfocus --sync "$window" 2>>"$work/xdotool.err"
      return 0
    fi
    kill "$window_pid" 2>/dev/null && wait "$window_pid" 2>/dev/null
    window_pid=
    case $program in
    *.exe) [ "$try" = 1 ] && echo "no window from $program within 60 s, trying once more: $(cat "$work/window.out" "$work/xdotool.err")" ;;
    *) break ;;
    esac
  done
  fail "$program: no window within 60 s: $(cat "$work/window.out" "$work/xdotool.err")"
  return 1
}

# Waits for the program to end (10 s), killing it if it does not.
window_ended() {
  ended_in_time "$window_pid"
  local ended=$?
  wait "$window_pid" 2>/dev/null
  window_pid=
  return $ended
}

# The window's picture, once two of them 0.5 s apart are the same (20 s).
shoot() { # OUT.png
  local geometry x y width height
  geometry=$(xwininfo -id "$window")
  x=$(awk '/Absolute upper-left X/ {print $4}' <<<"$geometry")
  y=$(awk '/Absolute upper-left Y/ {print $4}' <<<"$geometry")
  width=$(awk '/Width:/ {print $2}' <<<"$geometry")
  height=$(awk '/Height:/ {print $2}' <<<"$geometry")
  shot_box="$x $y $width $height"
  for _ in $(seq 40); do
    sleep 0.5
    cp "$work/fb/Xvfb_screen0" "$work/screen"
    python3 "$here/xvfb_shot.py" "$work/screen" $shot_box "$1.new" || return 1
    if [ -f "$1" ] && cmp -s "$1" "$1.new"; then
      rm "$1.new"
      [ -n "${MARBEK_SHOT_DIR:-}" ] && cp "$1" "$MARBEK_SHOT_DIR/"
      return 0
    fi
    mv "$1.new" "$1"
  done
  return 0
}

files="$work/files"
mkdir -p "$files"
cp "$examples/demo.hex" "$files/"
head -c 65536 /dev/urandom >"$files/image.bin"

# 1. It starts, shows its window, and the dump shows the file opened at start.
app_folder empty "$exe"
if start_window "$work/empty/marbek.exe"; then
  shoot "$work/empty.png"
  xdotool key --window "$window" alt+F4
  window_ended || fail "marbek.exe did not end on Alt+F4"
fi
app_folder demo "$exe"
if start_window "$work/demo/marbek.exe" demo.hex; then
  shoot "$work/demo.png"
  parts=$(python3 "$here/xvfb_shot.py" "$work/screen" $shot_box "$work/demo-again.png" --differs "$work/empty.png")
  echo "pixels that differ with demo.hex opened: $parts"
  dump=$(sed -E 's/.*left-top=([0-9]+).*/\1/' <<<"$parts")
  [ "${dump:-0}" -ge 2000 ] || fail "the dump did not change with demo.hex opened ($parts)"
  # 2. Closed as by the close button: the settings file beside the program.
  xdotool key --window "$window" alt+F4
  window_ended || fail "marbek.exe did not end on Alt+F4"
  settings="$work/demo/marbek.INI"
  if [ ! -f "$settings" ]; then
    fail "no marbek.INI beside marbek.exe after closing"
  elif ! tr -d '\r' <"$settings" | grep -q '^Mem1Filename=.*demo\.hex$'; then
    fail "marbek.INI does not hold the file opened: $(cat "$settings")"
  fi
fi

# 2. The session ends (log-off): the window closes as by the close button.
app_folder logoff "$exe"
if start_window "$work/logoff/marbek.exe" demo.hex; then
  timeout 30 "$wine" wineboot --end-session >/dev/null 2>&1
  window_ended || fail "marbek.exe did not end when the session ended"
  tr -d '\r' <"$work/logoff/marbek.INI" 2>/dev/null | grep -q '^Mem1Filename=.*demo\.hex$' ||
    fail "no settings written when the session ended"
fi
# An ended session takes down what starts in it afterwards: the next
# program gets a new one.
timeout 20 "$wineserver" -k >/dev/null 2>&1

# 3. A send from the window by its key: the Linux window, then marbek.exe.
# PORT is the box's port as the program names it: COM5, or for the Linux
# window the pseudo-terminal itself (-).
send_from_window() { # NAME PROGRAM PORT
  app_folder "$1" "$2"
  start_sim "$1"
  local port=$3
  [ "$port" = - ] && port=$device
  printf '[System]\r\nPort=%s\r\n[Memory1]\r\nMem1EpromType=6\r\nMem1LogFile=1\r\n' "$port" >"$work/$1/marbek.INI"
  rm -f "$files/EpromOrbaMem1.log"
  if start_window "$work/$1/$(basename "$2")" image.bin; then
    xdotool key --window "$window" ctrl+Return
    wait_for "$files/EpromOrbaMem1.log" 'End Data transfer' || fail "$1: the send did not end: $(cat "$files/EpromOrbaMem1.log" 2>&1)"
    # The window is gone before the key's release reaches it: X says so.
    xdotool key --window "$window" ctrl+q 2>/dev/null
    window_ended || fail "$1: the window did not end on Ctrl+Q"
  fi
  stop_sim
  tr -d '\r' <"$files/EpromOrbaMem1.log" >"$work/$1.log" 2>/dev/null
  grep -q 'CRC16: .* ok' "$work/$1.log" || fail "$1: the send failed: $(cat "$work/$1.log")"
  cmp -s <(head -c 65536 "$work/sram.bin") "$files/image.bin" || fail "$1: the SRAM does not hold the image"
  echo "$1: $(grep 'ORBA Download Time' "$work/$1.log")"
}
send_from_window linux "$linux_marbek" -
send_from_window wine "$exe" COM5
cmp -s "$work/linux.wire" "$work/wine.wire" ||
  fail "the send from marbek.exe put other bytes on the wire than the send from the Linux window"

finish
