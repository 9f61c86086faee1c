"""Row 7: the page, marbek.html, in Debian's headless Chromium (bench/page_probe.py
measures inside the page): opening it to ready, a 64 KB HEX file from the
file input to its status line, and the 64 KB unpaced send to "ORBA simulator"
(the box inside the page) and through the WebSocket stand-in for Web Serial
to orba-sim on a pseudo-terminal. The command line's figures for the same are
in parts 1 and 3.

Needs the page (built where emscripten is installed) and chromium,
chromium-driver, python3-selenium and python3-websockets; the part says which
is missing and gives no rows without them."""
import json
import os
import shutil
import subprocess

from .stats import summarize
from .table import Row, Section, format_time, format_time_like

PROBE = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "page_probe.py")
DEBIAN_PYTHON = "/usr/bin/python3"


def missing(page):
    if not os.path.isfile(page):
        return f"{page} is missing (emscripten: scripts/setup --tests)"
    for tool in ("/usr/bin/chromium", "/usr/bin/chromedriver", DEBIAN_PYTHON):
        if not shutil.which(tool):
            return f"{tool} is missing (scripts/setup --tests)"
    return None


def section(page, hex_file, sim, runs):
    title = "7. The page (marbek.html, headless Chromium)"
    why_not = missing(page)
    if why_not:
        return Section(title, [Row("the page", verdict=why_not)])
    done = subprocess.run([DEBIAN_PYTHON, PROBE, page, hex_file, sim, str(runs)],
                          capture_output=True, text=True, timeout=600)
    if done.returncode != 0:
        return Section(title, [Row("the page", verdict="probe failed: " + done.stderr.strip()[-200:])])
    figures = json.loads(done.stdout)
    rows = []
    for key, what in (("ready", "open marbek.html (file://) to ready"),
                      ("load", "64 KB HEX: file input to status line, in the page"),
                      ("send_sim", "64 KB unpaced send to \"ORBA simulator\" (in the page)"),
                      ("send_websocket", "64 KB unpaced send, Web Serial stand-in over WebSocket to orba-sim")):
        s = summarize(figures[key])
        rows.append(Row(what, str(s.n), format_time(s.median), format_time_like(s.iqr, s.median)))
    return Section(title, rows)
