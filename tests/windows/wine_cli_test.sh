#!/usr/bin/env bash
# marbek-cli.exe under Wine, against the Linux marbek-cli on the same files
# and against orba-sim on a pseudo-terminal that Wine offers as COM5.
#
# Usage: wine_cli_test.sh LINUX_CLI ORBA_SIM EXE EXAMPLES_DIR
# Exit status: 0 when every check passed, 1 when one failed, 77 (skipped)
# when Wine or the .exe is missing.
#
# One Wine prefix in a temporary folder for the run; orba-sim, ser2net and the
# prefix's wineserver are ended by their process id and prefix at the end
# (wine_common.sh). Every wait is bounded.
set -uo pipefail

linux_cli=$1 orba_sim=$2 exe=$3 examples=$4
. "$(dirname "$0")/wine_common.sh"

if [ ! -f "$exe" ]; then
  echo "SKIP: $exe is missing (scripts/build-windows makes it)"
  exit 77
fi
# The runs below work in a folder of their own.
linux_cli=$(realpath "$linux_cli") orba_sim=$(realpath "$orba_sim")
exe=$(realpath "$exe") examples=$(realpath "$examples")
wine_setup
watch_pid=
cancel_pid=
ser2net_pid=
cli_cleanup() {
  pids="$watch_pid $cancel_pid $ser2net_pid"
  wine_cleanup
}
trap cli_cleanup EXIT

# Runs the .exe with a bound; its stdout, stderr and status land in
# $work/win.out, $work/win.err and $win_status. Its lines end in CR LF, as
# a Windows program's text output does; the CR is taken off here.
run_exe() {
  timeout 60 "$wine" "$exe" "$@" >"$work/win.crlf" 2>"$work/win.err.crlf" </dev/null
  win_status=$?
  tr -d '\r' <"$work/win.crlf" >"$work/win.out"
  tr -d '\r' <"$work/win.err.crlf" >"$work/win.err"
}

run_linux() {
  timeout 60 "$linux_cli" "$@" >"$work/lin.out" 2>"$work/lin.err" </dev/null
  lin_status=$?
}

# The same command on both builds: the same lines on stdout, the same exit
# status, the same last line on stderr.
same_as_linux() {
  run_linux "$@"
  run_exe "$@"
  if [ "$win_status" != "$lin_status" ]; then
    fail "$*: exit status $win_status under Wine, $lin_status on Linux"
  fi
  if ! diff -u "$work/lin.out" "$work/win.out" >"$work/diff"; then
    fail "$*: the lines differ (Linux ---, Wine +++):"
    cat "$work/diff"
  fi
  if [ "$(tail -n 1 "$work/lin.err")" != "$(tail -n 1 "$work/win.err")" ]; then
    fail "$*: stderr ends differently: '$(tail -n 1 "$work/lin.err")' / '$(tail -n 1 "$work/win.err")'"
  fi
}

files="$work/files"
mkdir -p "$files"
cd "$files" || exit 1

# The table of files: each reader, each result code, and a name outside
# every single-byte code page.
printf ':0400100001020304E2\n:00000001FF\n' >ok.hex
printf ':0400100001020304E2\n' >noend.hex
printf ':0400100001020304E2\n:0400100001020304E3\n' >bad.hex
printf ':020000040001F9\n:0400000001020304F2\n:00000001FF\n' >past.hex
printf ':00000001FF\n' >empty.hex
printf 'S00600004844521B\nS107001001020304DE\nS9030000FC\n' >ok.s19
printf 'S107001001020304DE\nS2050100000FEA\n' >past.mot
printf 'S107001001020304DE\nS107001001020304DF\n' >bad.s28
head -c 4096 /dev/zero | tr '\0' 'x' >rom.bin
head -c 70000 /dev/zero >large.bin
cp ok.hex 'Grüße-Ωμέγα.hex'
cp "$examples/demo.hex" demo.hex

while read -r args; do
  # shellcheck disable=SC2086 # the table's words are the arguments
  same_as_linux load $args
  same_as_linux info $args
done <<'TABLE'
ok.hex
noend.hex
bad.hex
past.hex
empty.hex
none.hex
ok.s19
past.mot
bad.s28
rom.bin
--type 2716 rom.bin
--type 2732 --image 2 --offset 0x0 rom.bin
--offset $F001 rom.bin
--offset 0x1000 --type 2764 rom.bin
large.bin
notes.txt
--type 27256 demo.hex
--dump rom.bin
TABLE
same_as_linux load 'Grüße-Ωμέγα.hex'
same_as_linux load --offset abc rom.bin
same_as_linux --version

# ports: what the registry lists (Wine fills it from the machine's serial
# devices), one COM port a line with its four further fields.
run_exe ports
if [ "$win_status" != 0 ] || grep -vqP '^COM[0-9]+(\t[^\t]*){4}$' "$work/win.out"; then
  fail "ports: status $win_status, lines: $(cat "$work/win.out") $(cat "$work/win.err")"
fi

# A missing COM port: the port named, and Windows' reason.
run_exe test --port COM9
if [ "$win_status" != 1 ] || ! grep -q '^marbek-cli: cannot open COM9: .' "$work/win.err"; then
  fail "test --port COM9: status $win_status, stderr: $(cat "$work/win.err")"
fi


head -c 65536 /dev/urandom >image.bin

# The same send from Linux and from Wine: the same bytes on the wire.
start_sim linux
run_linux send --port "$device" image.bin
[ "$lin_status" = 0 ] || fail "Linux send: status $lin_status: $(cat "$work/lin.err")"
stop_sim

start_sim wine
run_exe send --port COM5 image.bin
[ "$win_status" = 0 ] || fail "send --port COM5: status $win_status: $(cat "$work/win.err")"
stop_sim
if ! cmp -s <(head -c 65536 "$work/sram.bin") image.bin; then
  fail "after send --port COM5 the SRAM does not hold the image"
fi
if ! cmp -s "$work/linux.wire" "$work/wine.wire"; then
  fail "send --port COM5 put other bytes on the wire than the Linux send"
fi

# --verify --log: the box verifies, and the log holds the dialogue's lines.
start_sim verify
run_exe send --port COM5 --verify --log image.bin
stop_sim
if [ "$win_status" != 0 ]; then
  fail "send --verify --log: status $win_status: $(cat "$work/win.err")"
elif ! grep -q 'CRC16: .* ok' EpromOrbaMem1.log; then
  fail "send --verify --log: the log lacks the CRC line: $(cat EpromOrbaMem1.log)"
elif ! grep -q 'Verfiy Data ok' EpromOrbaMem1.log; then
  fail "send --verify --log: the log lacks the verify line: $(cat EpromOrbaMem1.log)"
elif grep -vxFf "$work/win.out" EpromOrbaMem1.log >"$work/unprinted"; then
  fail "send --verify --log: log lines that were not printed: $(cat "$work/unprinted")"
fi

# Ctrl-C in the middle of a send (orba-sim at the line's own speed: the
# send takes 13 s): the send stops, as on Linux, with status 130.
start_sim cancel --pace
"$wine" "$exe" send --port COM5 image.bin >"$work/cancel.out" 2>"$work/cancel.err" </dev/null &
cancel_pid=$!
if wait_for "$work/cancel.out" 'EPROM Type'; then
  kill -INT "$cancel_pid"
  ended_in_time "$cancel_pid" || fail "send did not end on Ctrl-C"
fi
wait "$cancel_pid"
cancel_status=$?
cancel_pid=
stop_sim
if [ "$cancel_status" != 130 ] || ! grep -q 'send cancelled' "$work/cancel.err"; then
  fail "send cancelled by Ctrl-C: status $cancel_status: $(cat "$work/cancel.out" "$work/cancel.err")"
fi

# The port's full device name, the form Windows needs above COM9.
start_sim fullname
run_exe test --port '\\.\COM5'
stop_sim
if [ "$win_status" != 0 ] || ! grep -q 'Test ok' "$work/win.out"; then
  fail "test --port \\\\.\\COM5: status $win_status: $(cat "$work/win.out" "$work/win.err")"
fi

# A pseudo-terminal has no DTR line: reset fails with a clear line.
start_sim reset
run_exe reset --port COM5
stop_sim
if [ "$win_status" != 1 ] || ! grep -q 'reset failed: .*DTR on COM5: .' "$work/win.err"; then
  fail "reset --port COM5: status $win_status, stderr: $(cat "$work/win.err")"
fi

# The network ports through Winsock: a refused address says so, and where
# ser2net is installed, a send over RFC 2217 to orba-sim behind it.
free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}
refused=$(free_port)
run_exe test --port "socket://127.0.0.1:$refused"
if [ "$win_status" != 1 ] || ! grep -q "cannot connect to 127.0.0.1:$refused: ." "$work/win.err"; then
  fail "test --port socket://127.0.0.1:$refused: status $win_status, stderr: $(cat "$work/win.err")"
fi
if command -v ser2net >/dev/null; then
  start_sim net
  port=$(free_port)
  printf 'connection: &box\n  accepter: telnet(rfc2217),tcp,127.0.0.1,%s\n  connector: serialdev,%s,115200n82,local\n' \
    "$port" "$device" >"$work/ser2net.yaml"
  timeout 120 ser2net -n -d -c "$work/ser2net.yaml" >"$work/ser2net.log" 2>&1 &
  ser2net_pid=$!
  for _ in $(seq 50); do
    (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
    sleep 0.1
  done
  run_exe send --port "rfc2217://127.0.0.1:$port" image.bin
  kill "$ser2net_pid" && wait "$ser2net_pid"
  ser2net_pid=
  stop_sim
  [ "$win_status" = 0 ] || fail "send over RFC 2217: status $win_status: $(cat "$work/win.err")"
  cmp -s <(head -c 65536 "$work/sram.bin") image.bin ||
    fail "after the send over RFC 2217 the SRAM does not hold the image"
else
  echo "ser2net is not installed: the RFC 2217 send is left out"
fi

# send --watch: a file renamed over the watched one is sent, and Ctrl-C
# (SIGINT, which Wine hands to the program as the console's Ctrl-C) ends
# the watch with status 0. The name is outside every single-byte code page.
watched='Grüße-Ωμέγα.hex'
"$wine" "$exe" send --watch --simulator "$watched" >"$work/watch.out" 2>"$work/watch.err" </dev/null &
watch_pid=$!
if ! wait_for "$work/watch.err" 'watching'; then
  fail "send --watch did not start watching: $(cat "$work/watch.err")"
else
  printf ':0400100005060708D2\n:00000001FF\n' >new.tmp && mv new.tmp "$watched"
  wait_for "$work/watch.out" 'CRC16: 3BE3 ok' || fail "send --watch did not send the renamed file"
fi
kill -INT "$watch_pid"
ended_in_time "$watch_pid" || fail "send --watch did not end on Ctrl-C"
wait "$watch_pid"
watch_status=$?
watch_pid=
[ "$watch_status" = 0 ] || fail "send --watch ended on Ctrl-C with status $watch_status"

finish
