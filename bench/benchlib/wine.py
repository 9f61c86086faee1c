"""Row 6: the window on Windows, marbek.exe under Wine, beside the Linux
window, both on one X server of their own (Xvfb, no window manager):

- start to the first painted frame: `--first-frame` shows the window and
  ends once its first frame is painted, spawn to exit. Under Wine the
  prefix's wineserver is kept running (`wineserver -p`), as on a desktop
  where Wine has already started once; the first start of a fresh prefix,
  far slower, is left out.

Needs Xvfb, Wine and build-windows/marbek.exe (scripts/build-windows
--window); the part says which is missing and gives no rows without them."""
import os
import shutil
import subprocess
import tempfile

from .process import run_timed
from .stats import summarize
from .table import Row, Section, format_time, format_time_like

WINE = "/usr/lib/wine/wine64"
WINESERVER = "/usr/lib/wine/wineserver"
WARMUP_RUNS = 2


class XServer:
    """Xvfb on a display number of its own, ended by its process id."""

    def __init__(self):
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-nolisten", "tcp",
                                         "-screen", "0", "1280x1024x24"], pass_fds=(write_end,),
                                        stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as f:
            number = f.readline().strip()
        if not number:
            self.stop()
            raise SystemExit("bench/run: Xvfb gave no display number")
        self.display = f":{number}"

    def stop(self):
        self.process.terminate()
        self.process.wait(timeout=10)


def missing(exe):
    for tool in ("Xvfb", WINE):
        if not shutil.which(tool):
            return f"{tool} is missing (scripts/setup --tests)"
    if not os.path.isfile(exe):
        return f"{exe} is missing (scripts/build-windows --window)"
    return None


def first_frames(argv, runs, what):
    times = []
    for run_no in range(WARMUP_RUNS + runs):
        run = run_timed(argv)
        if run.status != 0:
            raise SystemExit(f"bench/run: {what} --first-frame failed with status {run.status}")
        if run_no >= WARMUP_RUNS:
            times.append(run.seconds)
    return summarize(times)


def first_frame_row(what, s, against=None):
    note = f"{s.median / against.median:.1f}x the Linux window" if against else ""
    return Row(f"start to first painted frame, {what}, spawn to exit", str(s.n), format_time(s.median),
               format_time_like(s.iqr, s.median), note)


def section(marbek, exe, runs):
    why_not = missing(exe)
    if why_not:
        return Section("6. The window on Windows (Wine)", [Row("marbek.exe under Wine", verdict=why_not)])
    saved = {k: os.environ.get(k) for k in ("DISPLAY", "QT_QPA_PLATFORM", "WINEPREFIX", "WINEDEBUG")}
    with tempfile.TemporaryDirectory(prefix="marbek-bench-wine-") as tmp:
        server = XServer()
        os.environ.update(DISPLAY=server.display, QT_QPA_PLATFORM="xcb",
                          WINEPREFIX=os.path.join(tmp, "prefix"), WINEDEBUG="-all")
        try:
            # The server first, kept running between the starts; then the
            # prefix, made with the X server up: its desktop process keeps
            # the display it was started with.
            os.mkdir(os.environ["WINEPREFIX"])
            subprocess.run([WINESERVER, "-p"], timeout=20, check=True)
            subprocess.run([WINE, "wineboot", "-i"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                           timeout=180, check=True)
            app = os.path.join(tmp, "app")
            os.mkdir(app)
            shutil.copy(exe, app)
            linux = first_frames([marbek, "--first-frame"], runs, "marbek")
            wine = first_frames([WINE, os.path.join(app, os.path.basename(exe)), "--first-frame"], runs,
                                "marbek.exe")
        finally:
            subprocess.run([WINESERVER, "-k"], timeout=20)
            server.stop()
            for key, value in saved.items():
                if value is None:
                    os.environ.pop(key, None)
                else:
                    os.environ[key] = value
    return Section("6. The window on Windows (Wine), on Xvfb", [
        first_frame_row("Linux window (xcb)", linux),
        first_frame_row("marbek.exe under Wine", wine, linux),
    ])
