# What the Wine tests share; sourced, not run. The sourcing script sets
# orba_sim (orba-sim's path) before it starts a box, and calls wine_setup
# first: a temporary folder ($work) with a Wine prefix of its own, ended at
# exit with every process listed in $pids (orba-sim included) by its id.
# Every wait is bounded.

wine=${MARBEK_WINE:-/usr/lib/wine/wine64}
wineserver=${MARBEK_WINESERVER:-/usr/lib/wine/wineserver}
failures=0
pids=
sim_pid=

wine_cleanup() {
  for pid in $pids $sim_pid; do
    kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  done
  WINEPREFIX="$work/prefix" timeout 20 "$wineserver" -k >/dev/null 2>&1
  rm -rf "$work"
}

# Skips (77) when Wine is missing; else makes $work and the prefix.
wine_setup() {
  wine_work
  wine_boot
}

# The two halves of wine_setup, for a test that needs an X server first:
# the prefix's desktop process, started by wineboot, keeps the DISPLAY it
# was started with, and a window program of the same prefix then gets no
# window at all ("no driver could be loaded") when that was none.
wine_work() {
  if [ ! -x "$wine" ]; then
    echo "SKIP: $wine is missing (scripts/setup --tests installs wine64)"
    exit 77
  fi
  work=$(mktemp -d)
  trap wine_cleanup EXIT
}

wine_boot() {
  export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  echo "making a Wine prefix"
  timeout 120 "$wine" wineboot -i >/dev/null 2>&1 || { echo "FAIL: wineboot -i"; exit 1; }
}

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# Ends the script: 0 when every check passed.
finish() {
  if [ "$failures" -gt 0 ]; then
    echo "$failures check(s) failed"
    exit 1
  fi
  echo "all checks passed"
  exit 0
}

wait_for() { # FILE TEXT: true once FILE holds TEXT, within 20 s
  for _ in $(seq 200); do
    tr -d '\r' <"$1" 2>/dev/null | grep -q "$2" && return 0
    sleep 0.1
  done
  return 1
}

# Waits up to 10 s for the process to end, then kills it; true when it ended.
ended_in_time() {
  for _ in $(seq 100); do
    kill -0 "$1" 2>/dev/null || return 0
    sleep 0.1
  done
  kill -KILL "$1"
  return 1
}

# orba-sim on a pseudo-terminal, which Wine offers as COM5; its SRAM lands
# in $work/sram.bin and the bytes it received in $work/NAME.wire when it
# ends (stop_sim). $device is the pseudo-terminal.
start_sim() { # NAME [orba-sim options]
  local name=$1
  shift
  # The last run's file holds its device until the new orba-sim has opened
  # (and emptied) it: gone first, the wait below sees only the new one's.
  rm -f "$work/sim.out"
  "$orba_sim" "$@" --sram-out "$work/sram.bin" --transcript-out "$work/$name.wire" >"$work/sim.out" 2>&1 &
  sim_pid=$!
  for _ in $(seq 50); do
    [ -s "$work/sim.out" ] && break
    sleep 0.1
  done
  device=$(head -n 1 "$work/sim.out")
  case "$device" in
  /dev/*) ln -sfn "$device" "$WINEPREFIX/dosdevices/com5" ;;
  *) echo "FAIL: orba-sim printed no device: $device"; exit 1 ;;
  esac
}

stop_sim() {
  kill "$sim_pid" && wait "$sim_pid"
  sim_pid=
}
