"""Row 3: the 64 KB download with `marbek-cli send` to orba-sim over a real
pseudo-terminal, unpaced (the host's own cost, process start included) and
paced at 115200 8N2, each against the wire limit.

The wire limit is every character the host sends (the frames and the
commands: orba-sim's transcript counts them) at 11 bits, 115200 bits a
second. Each run is checked: the send succeeds, prints the image's CRC, and
the box's SRAM holds the image."""
import os
import subprocess

from .process import run_timed
from .stats import summarize
from .table import Row, format_time, format_time_like

BAUD = 115200
BITS_PER_CHAR = 11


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


def one_send(cli, sim, files, tmp, paced):
    """Seconds of one whole `marbek-cli send`, and the characters the host sent."""
    box = SimulatedBox(sim, tmp, paced)
    stdout_path = os.path.join(tmp, "send.txt")
    try:
        run = run_timed([cli, "send", files.bin, "--port", box.device], stdout_path)
    finally:
        box.stop()
    with open(stdout_path) as f:
        printed = f.read()
    if run.status != 0 or f"CRC16: {files.crc:04X} ok" not in printed:
        raise SystemExit(f"bench/run: the send failed (status {run.status}):\n{printed}")
    with open(box.sram, "rb") as f:
        if f.read(len(files.image)) != files.image:
            raise SystemExit("bench/run: the box's SRAM does not hold the image after the send")
    return run.seconds, os.path.getsize(box.transcript)


def rows(cli, sim, files, tmp, unpaced_runs, paced_runs, unpaced_goal_s, paced_goal_ratio):
    out = []
    sent = 0
    limit = None
    if unpaced_runs:
        runs = [one_send(cli, sim, files, tmp, False) for _ in range(unpaced_runs)]
        sent = runs[0][1]
        limit = sent * BITS_PER_CHAR / BAUD
        s = summarize([r[0] for r in runs])
        out.append(Row("pseudo-terminal, unpaced: whole `marbek-cli send`", str(s.n), format_time(s.median),
                       format_time_like(s.iqr, s.median), f"{limit / s.median:.0f}x under the limit",
                       f"< {unpaced_goal_s} s", "yes" if s.median < unpaced_goal_s else "NO"))
    if paced_runs:
        runs = [one_send(cli, sim, files, tmp, True) for _ in range(paced_runs)]
        sent = runs[0][1]
        limit = sent * BITS_PER_CHAR / BAUD
        s = summarize([r[0] for r in runs])
        ratio = limit / s.median
        if s.median < limit:
            # Faster than the line can carry the host's characters: the box
            # did not pace what it received, so this is no wire figure.
            verdict = "INVALID: not paced"
        else:
            verdict = "yes" if ratio >= paced_goal_ratio else "NO"
        out.append(Row("pseudo-terminal, paced 115200 8N2: whole `marbek-cli send`", str(s.n),
                       format_time(s.median), format_time_like(s.iqr, s.median),
                       f"{ratio:.3f} of limit {limit:.3f} s", f">= {paced_goal_ratio} of limit", verdict))
    return out, sent, limit
