"""Row 1: loading the 64 KB image from Intel HEX, whole process, against the
peers a user would otherwise run: srec_cat, objcopy and Python's intelhex;
and a 16 MiB HEX file of the same 64 KB, against reading it with cat and
converting it with objcopy.

Every command reads the same file; each peer writes the binary image, which
is checked byte for byte, and marbek-cli's printed CRC is checked against the
image. The commands take turns run by run, so that a disturbance of the
machine falls on all of them alike."""
import os
import shutil

from .process import peak_rss_kb, run_timed
from .stats import summarize
from .table import Row, Section, format_time, format_time_like

OURS = "marbek-cli load"
# Not a peer: what starting any program costs here, to read the others by.
BASELINE = "process start alone (true)"
WARMUP_ROUNDS = 3
MEMORY_RUNS = 3
HEX2BIN_PLACES = ("/usr/share/python3-intelhex/hex2bin.py",)


def find_hex2bin():
    """hex2bin.py of python3-intelhex with the system Python it was installed
    for (a Python of one's own, such as pyenv's, need not have the module)."""
    script = shutil.which("hex2bin.py") or next((p for p in HEX2BIN_PLACES if os.path.exists(p)), None)
    python = "/usr/bin/python3" if os.access("/usr/bin/python3", os.X_OK) else shutil.which("python3")
    return [python, script] if script and python else None


def commands(cli, src, out):
    """name -> argv, or None when the tool is not installed."""
    tool = shutil.which
    hex2bin = find_hex2bin()
    return {
        OURS: [cli, "load", src],
        "srec_cat": [tool("srec_cat"), src, "-intel", "-o", out, "-binary"] if tool("srec_cat") else None,
        "objcopy": [tool("objcopy"), "-I", "ihex", "-O", "binary", src, out] if tool("objcopy") else None,
        "intelhex hex2bin.py": hex2bin + [src, out] if hex2bin else None,
        BASELINE: [tool("true")] if tool("true") else None,
    }


def check_output(name, files, out, stdout_path):
    if name == BASELINE:
        return
    if name == OURS:
        with open(stdout_path) as f:
            text = f.read()
        if f"CRC16: 0x{files.crc:04X}" not in text:
            raise SystemExit(f"bench/run: {OURS} printed no CRC of the image:\n{text}")
        return
    with open(out, "rb") as f:
        if f.read() != files.image:
            raise SystemExit(f"bench/run: {name} did not write the image")


def measure(cli, files, per_record, runs, tmp):
    """Times every available command on the HEX file with per_record bytes a
    record. Returns {name: [seconds] or None when not installed}."""
    src = files.hex[per_record]
    out = os.path.join(tmp, "out.bin")
    stdout_path = os.path.join(tmp, "stdout.txt")
    cmds = commands(cli, src, out)
    results = {name: [] for name, argv in cmds.items() if argv}
    for round_no in range(WARMUP_ROUNDS + runs):
        for name in results:
            if os.path.exists(out):
                os.remove(out)
            run = run_timed(cmds[name], stdout_path)
            if run.status != 0:
                raise SystemExit(f"bench/run: {name} failed with status {run.status}: {cmds[name]}")
            if round_no == 0:
                check_output(name, files, out, stdout_path)
            if round_no >= WARMUP_ROUNDS:
                results[name].append(run.seconds)
    return {name: results.get(name) for name in cmds}


LARGE = "16 MiB file of 64 KB data"
CAT = "cat FILE > /dev/null"
# The large file read by marbek-cli against reading it alone: cat's time
# is what any reader of the file pays (start, the system's copy of 16 MiB),
# and the goal leaves the parse of its 390,000 lines that much again.
LARGE_GOAL_RATIO = 2.0


def large_commands(cli, src, out):
    tool = shutil.which
    return {
        OURS: [cli, "load", src],
        CAT: [tool("cat"), src] if tool("cat") else None,
        "objcopy": [tool("objcopy"), "-I", "ihex", "-O", "binary", src, out] if tool("objcopy") else None,
    }


def measure_large(cli, files, runs, tmp):
    """Times marbek-cli, cat and objcopy on the large file, taking turns.
    Returns {name: [seconds] or None when not installed}."""
    out = os.path.join(tmp, "out.bin")
    stdout_path = os.path.join(tmp, "stdout.txt")
    cmds = large_commands(cli, files.large_hex, out)
    results = {name: [] for name, argv in cmds.items() if argv}
    for round_no in range(WARMUP_ROUNDS + runs):
        for name in results:
            # cat's output goes to /dev/null: what is timed is reading the file.
            run = run_timed(cmds[name], os.devnull if name == CAT else stdout_path)
            if run.status != 0:
                raise SystemExit(f"bench/run: {name} failed with status {run.status}: {cmds[name]}")
            if round_no == 0 and name != CAT:
                check_output(name, files, out, stdout_path)
            if round_no >= WARMUP_ROUNDS:
                results[name].append(run.seconds)
    return {name: results.get(name) for name in cmds}


def large_rows(cli, files, runs, tmp):
    """The large file's rows: marbek-cli beside cat and objcopy."""
    results = measure_large(cli, files, runs, tmp)
    cat = summarize(results[CAT]).median if results.get(CAT) else None
    objcopy = summarize(results["objcopy"]).median if results.get("objcopy") else None
    rows = []
    for name, result in results.items():
        label = f"{LARGE}: {name}"
        if result is None:
            rows.append(Row(label, verdict="not installed (scripts/setup)"))
            continue
        s = summarize(result)
        versus = f"{s.median / cat:.2f}x cat" if cat else ""
        if name == OURS and objcopy:
            versus += f", {s.median / objcopy:.2f}x objcopy"
        goal, verdict = "", ""
        if name == OURS:
            goal = f"<= {LARGE_GOAL_RATIO:.1f}x cat"
            verdict = "yes" if cat and s.median <= LARGE_GOAL_RATIO * cat else "NO"
        rows.append(Row(label, str(s.n), format_time(s.median), format_time_like(s.iqr, s.median),
                        versus, goal, verdict))
    return rows


def section(cli, files, runs, tmp):
    """The rows of part 1, and the peak memory of our load for part 4."""
    rows = []
    peak_kb = []
    for per_record in sorted(files.hex):
        results = measure(cli, files, per_record, runs, tmp)
        medians = {name: summarize(r) for name, r in results.items() if r}
        peers = [m.median for name, m in medians.items() if name not in (OURS, BASELINE)]
        fastest_peer = min(peers) if peers else None
        for name, result in results.items():
            label = f"{per_record} B/record: {name}"
            if result is None:
                rows.append(Row(label, verdict="not installed (scripts/setup)"))
                continue
            s = medians[name]
            versus = f"{s.median / fastest_peer:.2f}x fastest peer" if fastest_peer and name != BASELINE else ""
            goal, verdict = "", ""
            if name == OURS:
                goal = "fastest (< 1.00x)"
                verdict = "yes" if fastest_peer and s.median < fastest_peer else "NO"
                for _ in range(MEMORY_RUNS):
                    kb = peak_rss_kb([cli, "load", files.hex[per_record]])
                    if kb:
                        peak_kb.append(kb)
            rows.append(Row(label, str(s.n), format_time(s.median), format_time_like(s.iqr, s.median),
                            versus, goal, verdict))
    rows += large_rows(cli, files, runs, tmp)
    return Section("1. Load a 64 KB Intel HEX image, whole process", rows), peak_kb
