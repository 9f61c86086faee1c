"""Row 4: the window. Pending the window: its rows are listed with their
goals so that the table keeps its shape; the peak memory of `marbek-cli
load` is measured in row 1 already."""
from .stats import summarize
from .table import Row, Section


def section(cli_peak_kb):
    rows = [
        Row("start to first painted frame (offscreen)", goal="< 300 ms", verdict="pending the window"),
        Row("FillHexGrid 64 KB + repaint of the visible rows", goal="< 5 ms", verdict="pending the window"),
        Row("peak resident memory, marbek", verdict="pending the window"),
    ]
    if cli_peak_kb:
        s = summarize(cli_peak_kb)
        rows.append(Row("peak resident memory, marbek-cli load (64 KB HEX)", str(s.n),
                        f"{s.median / 1024:.1f} MiB", f"{s.iqr / 1024:.1f} MiB"))
    else:
        rows.append(Row("peak resident memory, marbek-cli load (64 KB HEX)",
                        verdict="needs part 'load' and GNU time"))
    return Section("4. The window", rows)
