"""Row 5: `send --split 2` of a 64 KB image as 2 x 32 KB to two orba-sims,
each paced at 115200 8N2, beside a single paced 32 KB send to one box. The
two boxes are sent at once, each over its own link, so the pair should take
about as long as one half (goal: within 5 % of it).

Each run is checked: the send succeeds and each box's SRAM holds its lane
(the even bytes on the first box, the odd on the second)."""
import os

from .download import SimulatedBox
from .process import run_timed
from .stats import summarize
from .table import Row, Section, format_time, format_time_like

HALF = 32768
GOAL_RATIO = 1.05


def _sram(box):
    with open(box.sram, "rb") as f:
        return f.read(HALF)


def _one_box(cli, sim, image, tmp):
    path = os.path.join(tmp, "half.bin")
    with open(path, "wb") as f:
        f.write(image[:HALF])
    box = SimulatedBox(sim, tmp, True)
    try:
        run = run_timed([cli, "send", path, "--type", "27256", "--port", box.device],
                        os.path.join(tmp, "single.txt"))
    finally:
        box.stop()
    if run.status != 0 or _sram(box) != image[:HALF]:
        raise SystemExit(f"bench/run: the single 32 KB send failed (status {run.status})")
    return run.seconds


def _two_boxes(cli, sim, image, tmp):
    path = os.path.join(tmp, "whole.bin")
    with open(path, "wb") as f:
        f.write(image)
    folders = [os.path.join(tmp, f"box{k}") for k in (0, 1)]
    for folder in folders:
        os.makedirs(folder, exist_ok=True)
    boxes = [SimulatedBox(sim, folder, True) for folder in folders]
    try:
        ports = ",".join(box.device for box in boxes)
        run = run_timed([cli, "send", path, "--type", "27256", "--split", "2", "--port", ports],
                        os.path.join(tmp, "split.txt"))
    finally:
        for box in boxes:
            box.stop()
    if run.status != 0 or _sram(boxes[0]) != image[0::2] or _sram(boxes[1]) != image[1::2]:
        raise SystemExit(f"bench/run: the --split 2 send failed (status {run.status})")
    return run.seconds


def section(cli, sim, files, tmp, runs):
    """The two rows, the split one against the single one."""
    single = summarize([_one_box(cli, sim, files.image, tmp) for _ in range(runs)])
    split = summarize([_two_boxes(cli, sim, files.image, tmp) for _ in range(runs)])
    ratio = split.median / single.median
    return Section("5. Two boxes at once (16-bit target), paced 115200 8N2", [
        Row("one box: 32 KB, whole `marbek-cli send`", str(single.n), format_time(single.median),
            format_time_like(single.iqr, single.median), "", "", ""),
        Row("`--split 2`: 2 x 32 KB to two boxes at once", str(split.n), format_time(split.median),
            format_time_like(split.iqr, split.median), f"{ratio:.3f} x one box",
            f"<= {GOAL_RATIO} x one box", "yes" if ratio <= GOAL_RATIO else "NO"),
    ])
