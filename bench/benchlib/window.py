"""Row 4: the window, under Qt's offscreen platform (no display needed).

- Start to the first painted frame: `marbek --first-frame` shows the window
  and ends once its first frame is painted; the row is spawn to exit, so a
  bound from above (the exit is included).
- FillHexGrid of 64 KB plus the repaint of the visible rows, and the map of
  a 64 KB image built and painted: the Google Benchmark program
  marbek_gui_bench.
- Peak resident memory (GNU time): marbek at its first frame, marbek with
  the 64 KB image opened (the hidden --screenshot mode, which opens a file
  as Open File does and saves the window), and marbek-cli load from part 1."""
import os

from .inprocess import run_benchmarks, time_row
from .process import peak_rss_kb, run_timed
from .stats import summarize
from .table import Row, Section, format_time, format_time_like

FIRST_FRAME_GOAL_S = 0.3
FILL_GOAL_S = 5e-3
MAP_GOAL_S = 5e-3
WARMUP_RUNS = 2
MEMORY_RUNS = 3


def offscreen():
    os.environ["QT_QPA_PLATFORM"] = "offscreen"


def first_frame_row(marbek, runs):
    times = []
    for run_no in range(WARMUP_RUNS + runs):
        run = run_timed([marbek, "--first-frame"])
        if run.status != 0:
            raise SystemExit(f"bench/run: marbek --first-frame failed with status {run.status}")
        if run_no >= WARMUP_RUNS:
            times.append(run.seconds)
    s = summarize(times)
    return Row("start to first painted frame (offscreen), spawn to exit", str(s.n), format_time(s.median),
               format_time_like(s.iqr, s.median), "", f"< {FIRST_FRAME_GOAL_S * 1e3:.0f} ms",
               "yes" if s.median < FIRST_FRAME_GOAL_S else "NO")


def memory_row(what, argv):
    kbs = [kb for kb in (peak_rss_kb(argv) for _ in range(MEMORY_RUNS)) if kb]
    if not kbs:
        return Row(what, verdict="needs GNU time (scripts/setup)")
    s = summarize(kbs)
    return Row(what, str(s.n), f"{s.median / 1024:.1f} MiB", f"{s.iqr / 1024:.1f} MiB")


def section(marbek, gui_bench, files, tmp, runs, repetitions, min_time, cli_peak_kb):
    offscreen()
    fill = run_benchmarks(gui_bench, repetitions, min_time, "FillHexGrid|ImageMap")
    rows = [
        first_frame_row(marbek, runs),
        time_row("FillHexGrid 64 KB + repaint of the visible rows", fill["BM_FillHexGrid64KAndRepaint"],
                 f"< {FILL_GOAL_S * 1e3:.0f} ms", FILL_GOAL_S),
        time_row("image map of 64 KB: build + paint of the strip", fill["BM_ImageMap64KBuildAndPaint"],
                 f"< {MAP_GOAL_S * 1e3:.0f} ms", MAP_GOAL_S),
        memory_row("peak resident memory, marbek at its first frame", [marbek, "--first-frame"]),
        memory_row("peak resident memory, marbek with the 64 KB image open",
                   [marbek, "--screenshot", os.path.join(tmp, "window.png"), files.hex[16]]),
    ]
    if cli_peak_kb:
        s = summarize(cli_peak_kb)
        rows.append(Row("peak resident memory, marbek-cli load (64 KB HEX)", str(s.n),
                        f"{s.median / 1024:.1f} MiB", f"{s.iqr / 1024:.1f} MiB"))
    else:
        rows.append(Row("peak resident memory, marbek-cli load (64 KB HEX)", verdict="needs part 'load'"))
    return Section("4. The window (offscreen)", rows)
