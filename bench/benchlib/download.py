"""Row 3: the 64 KB download with `marbek-cli send` to orba-sim over a real
pseudo-terminal, directly and through ser2net over RFC 2217 on 127.0.0.1,
unpaced (the host's own cost, process start included) and paced at 115200
8N2, each against the wire limit.

The wire limit is every character the host sends (the frames and the
commands: orba-sim's transcript counts them) at 11 bits, 115200 bits a
second. Each run is checked: the send succeeds, prints the image's CRC, and
the box's SRAM holds the image."""
import functools
import os
import subprocess
import sys

from . import ser2net

from .process import run_timed
from .stats import summarize
from .table import Row, format_time, format_time_like

BAUD = 115200
BITS_PER_CHAR = 11
# The download's data frames: 128 bytes each, written as a count and hex
# digits; every other character the host sends is a command of its own.
FRAME_DATA_BYTES = 128
FRAME_CHARS = 2 + 2 * FRAME_DATA_BYTES


class SimulatedBox:
    """orba-sim on a pseudo-terminal for one send; its transcript and SRAM
    files are there once the box has stopped."""

    def __init__(self, sim, tmp, paced):
        self.transcript = os.path.join(tmp, "transcript.txt")
        self.sram = os.path.join(tmp, "sram.bin")
        argv = [sim, "--transcript-out", self.transcript, "--sram-out", self.sram]
        self.process = subprocess.Popen(argv + (["--pace"] if paced else []), stdout=subprocess.PIPE, text=True)
        self.device = self.process.stdout.readline().strip()
        if not self.device:
            self.stop()
            raise SystemExit("bench/run: orba-sim printed no device path")

    def stop(self):
        self.process.terminate()
        self.process.wait(timeout=10)
        self.process.stdout.close()


def one_send(cli, sim, files, tmp, paced, route=None):
    """Seconds of one whole `marbek-cli send`, and the characters the host
    sent. route, when given, puts a server in front of the box's device:
    route(device, tmp) returns an object with .url and .stop()."""
    box = SimulatedBox(sim, tmp, paced)
    server = None
    stdout_path = os.path.join(tmp, "send.txt")
    try:
        port = box.device
        if route:
            server = route(box.device, tmp)
            port = server.url
        run = run_timed([cli, "send", files.bin, "--port", port], stdout_path)
    finally:
        if server:
            server.stop()
        box.stop()
    with open(stdout_path) as f:
        printed = f.read()
    if run.status != 0 or f"CRC16: {files.crc:04X} ok" not in printed:
        raise SystemExit(f"bench/run: the send failed (status {run.status}):\n{printed}")
    with open(box.sram, "rb") as f:
        if f.read(len(files.image)) != files.image:
            raise SystemExit("bench/run: the box's SRAM does not hold the image after the send")
    return run.seconds, os.path.getsize(box.transcript)


def _unpaced_row(what, runs, floor_s=None, floor_goal_ratio=None):
    """The unpaced send; with the floor's median beside it, its goal is a
    ratio to the floor: no host on a pseudo-terminal can go below it."""
    limit = runs[0][1] * BITS_PER_CHAR / BAUD
    s = summarize([r[0] for r in runs])
    goal, verdict = "", ""
    note = f"{limit / s.median:.0f}x under the limit"
    if floor_s and floor_goal_ratio is not None:
        ratio = s.median / floor_s
        note += f", {ratio:.2f} x the floor"
        goal, verdict = f"<= {floor_goal_ratio:.2f} x the floor", "yes" if ratio <= floor_goal_ratio else "NO"
    return Row(f"{what}, unpaced: whole `marbek-cli send`", str(s.n), format_time(s.median),
               format_time_like(s.iqr, s.median), note, goal, verdict)


def _paced_row(what, runs, paced_goal_ratio):
    limit = runs[0][1] * BITS_PER_CHAR / BAUD
    s = summarize([r[0] for r in runs])
    ratio = limit / s.median
    goal, verdict = "", ""
    if s.median < limit:
        # Faster than the line can carry the host's characters: the box
        # did not pace what it received, so this is no wire figure.
        verdict = "INVALID: not paced"
    elif paced_goal_ratio is not None:
        goal, verdict = f">= {paced_goal_ratio} of limit", "yes" if ratio >= paced_goal_ratio else "NO"
    return Row(f"{what}, paced 115200 8N2: whole `marbek-cli send`", str(s.n), format_time(s.median),
               format_time_like(s.iqr, s.median), f"{ratio:.3f} of limit {limit:.3f} s", goal, verdict)


def floor_seconds(floor, image_size, sent, tmp):
    """One whole run of the same exchanges between two bare processes over
    a pseudo-terminal (bench/PtyFloor.cpp), timed as the send is: a process
    from its start to its end. What the system itself costs, under any host."""
    frames = -(-image_size // FRAME_DATA_BYTES)
    singles = sent - frames * FRAME_CHARS
    run = run_timed([floor, str(frames), str(FRAME_CHARS), str(singles), "1"], os.path.join(tmp, "floor.txt"))
    if run.status != 0:
        raise SystemExit(f"bench/run: {floor} failed with status {run.status}")
    return run.seconds, frames + singles


def rows(cli, sim, files, tmp, unpaced_runs, paced_runs, floor_goal_ratio, paced_goal_ratio, floor=None):
    """The pseudo-terminal rows, against the goals. The unpaced sends and
    the floor's runs alternate, so that both meet the same machine."""
    out = []
    sent = 0
    limit = None
    if unpaced_runs:
        runs, floors = [], []
        for _ in range(unpaced_runs):
            runs.append(one_send(cli, sim, files, tmp, False))
            if floor:
                floors.append(floor_seconds(floor, len(files.image), runs[-1][1], tmp))
        sent = runs[0][1]
        floor_s = None
        if floors:
            f = summarize([seconds for seconds, _ in floors])
            floor_s = f.median
            out.append(Row(f"pseudo-terminal floor: the same {floors[0][1]} exchanges, two bare processes",
                           str(f.n), format_time(f.median), format_time_like(f.iqr, f.median),
                           "the system's own cost"))
        out.append(_unpaced_row("pseudo-terminal", runs, floor_s, floor_goal_ratio))
    if paced_runs:
        runs = [one_send(cli, sim, files, tmp, True) for _ in range(paced_runs)]
        sent = runs[0][1]
        out.append(_paced_row("pseudo-terminal", runs, paced_goal_ratio))
    if sent:
        limit = sent * BITS_PER_CHAR / BAUD
    return out, sent, limit


def ser2net_rows(cli, sim, files, tmp, unpaced_runs, paced_runs):
    """The rows through ser2net over RFC 2217 (no goals: the server's own
    waits are part of the figure): unpaced and paced with ser2net as
    installed, and unpaced with its character delay off, which leaves the
    program's own cost. Nothing, and a note on stderr, without ser2net."""
    if not ser2net.program():
        print("bench/run: ser2net is not installed; no rows through it (scripts/setup installs it)",
              file=sys.stderr)
        return []
    as_installed = ser2net.Ser2net
    no_chardelay = functools.partial(ser2net.Ser2net, chardelay=False)
    out = []
    if unpaced_runs:
        runs = [one_send(cli, sim, files, tmp, False, as_installed) for _ in range(unpaced_runs)]
        out.append(_unpaced_row("ser2net, rfc2217://", runs, None))
        runs = [one_send(cli, sim, files, tmp, False, no_chardelay) for _ in range(unpaced_runs)]
        out.append(_unpaced_row("ser2net chardelay off, rfc2217://", runs, None))
    if paced_runs:
        runs = [one_send(cli, sim, files, tmp, True, as_installed) for _ in range(paced_runs)]
        out.append(_paced_row("ser2net, rfc2217://", runs, None))
    return out
