"""Whole-process timing: spawn, run to its end, wait.

posix_spawn and waitpid rather than subprocess: no shell, and the least work
of our own between the two clock readings, so that a program that runs for
a few milliseconds is not drowned in the harness's cost.

Peak memory is measured apart, through GNU time: a child spawned from this
Python process inherits Python's peak resident size across exec (Linux keeps
the larger of the old and the new image's), so wait4's figure would be
Python's, not the program's."""
import os
import subprocess
import tempfile
import time
from dataclasses import dataclass

GNU_TIME = "/usr/bin/time"


@dataclass
class ProcessRun:
    seconds: float
    status: int        # exit status, or -signal


def run_timed(argv, stdout_path=os.devnull):
    """Runs argv (argv[0] a path) with stdin and stderr on /dev/null and
    stdout to stdout_path; returns its wall time and exit status."""
    actions = [
        (os.POSIX_SPAWN_OPEN, 0, os.devnull, os.O_RDONLY, 0),
        (os.POSIX_SPAWN_OPEN, 1, stdout_path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644),
        (os.POSIX_SPAWN_OPEN, 2, os.devnull, os.O_WRONLY, 0),
    ]
    start = time.perf_counter()
    pid = os.posix_spawn(argv[0], argv, os.environ, file_actions=actions)
    _, wait_status = os.waitpid(pid, 0)
    seconds = time.perf_counter() - start
    return ProcessRun(seconds, os.waitstatus_to_exitcode(wait_status))


def peak_rss_kb(argv):
    """Peak resident memory of one run of argv in kB, or None without GNU
    time (Debian package time)."""
    if not os.access(GNU_TIME, os.X_OK):
        return None
    with tempfile.NamedTemporaryFile(mode="r", suffix=".rss") as out:
        done = subprocess.run([GNU_TIME, "-f", "%M", "-o", out.name] + argv,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if done.returncode != 0:
            raise SystemExit(f"bench/run: {argv[0]} failed with status {done.returncode}")
        return int(out.read().split()[-1])
