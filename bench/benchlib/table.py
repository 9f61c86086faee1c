"""The one table bench/run prints, as text or as Markdown."""
from dataclasses import dataclass


@dataclass
class Row:
    what: str
    n: str = ""
    median: str = ""
    spread: str = ""
    versus: str = ""
    goal: str = ""
    verdict: str = ""


@dataclass
class Section:
    title: str
    rows: list


HEADINGS = ("what", "n", "median", "IQR", "versus", "goal", "met")


def format_time(seconds):
    if seconds >= 1:
        return f"{seconds:.3f} s"
    if seconds >= 1e-3:
        return f"{seconds * 1e3:.2f} ms"
    return f"{seconds * 1e6:.1f} us"


def format_time_like(seconds, like):
    """seconds in the unit format_time picks for like, so that a spread reads
    in the unit of its median."""
    if like >= 1:
        return f"{seconds:.3f} s"
    if like >= 1e-3:
        return f"{seconds * 1e3:.2f} ms"
    return f"{seconds * 1e6:.1f} us"


def _cells(row):
    return (row.what, row.n, row.median, row.spread, row.versus, row.goal, row.verdict)


def render_text(sections):
    rows = [HEADINGS] + [_cells(r) for s in sections for r in s.rows]
    widths = [max(len(r[i]) for r in rows) for i in range(len(HEADINGS))]
    right = {1, 2, 3}

    def line(cells):
        out = []
        for i, cell in enumerate(cells):
            out.append(cell.rjust(widths[i]) if i in right else cell.ljust(widths[i]))
        return "  ".join(out).rstrip()

    text = [line(HEADINGS), "  ".join("-" * w for w in widths)]
    for section in sections:
        text.append(section.title)
        text.extend(line(_cells(r)) for r in section.rows)
    return "\n".join(text)


def render_markdown(sections):
    text = ["| " + " | ".join(HEADINGS) + " |",
            "|---|--:|--:|--:|---|---|---|"]
    for section in sections:
        text.append(f"| **{section.title}** | | | | | | |")
        for row in section.rows:
            text.append("| " + " | ".join(c.replace("|", "\\|") for c in _cells(row)) + " |")
    return "\n".join(text)
