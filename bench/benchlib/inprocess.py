"""Row 2, and the in-memory download figures of row 3: the Google Benchmark
program marbek_bench, each benchmark repeated, interleaved at random, its
repetitions summarized here like every other row."""
import json
import subprocess
from collections import defaultdict

from .images import IMAGE_SIZE
from .stats import summarize
from .table import Row, Section, format_time, format_time_like

UNIT_SECONDS = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}


def run_benchmarks(bench, repetitions, min_time, name_filter):
    """{benchmark name: [repetition records]} of marbek_bench's JSON output."""
    argv = [bench, f"--benchmark_filter={name_filter}", f"--benchmark_repetitions={repetitions}",
            f"--benchmark_min_time={min_time}", "--benchmark_enable_random_interleaving=true",
            "--benchmark_format=json"]
    done = subprocess.run(argv, capture_output=True, text=True)
    if done.returncode != 0:
        raise SystemExit(f"bench/run: marbek_bench failed:\n{done.stderr}")
    runs = defaultdict(list)
    for record in json.loads(done.stdout)["benchmarks"]:
        if record.get("run_type") == "iteration":
            if record.get("error_occurred"):
                raise SystemExit(f"bench/run: {record['name']}: {record.get('error_message')}")
            runs[record["run_name"]].append(record)
    return runs


def seconds_of(records):
    return [r["real_time"] * UNIT_SECONDS[r["time_unit"]] for r in records]


def time_row(what, records, goal="", limit=None, versus=""):
    s = summarize(seconds_of(records))
    verdict = ""
    if limit is not None:
        verdict = "yes" if s.median < limit else "NO"
    return Row(what, str(s.n), format_time(s.median), format_time_like(s.iqr, s.median), versus, goal, verdict)


def rate_row(what, records, image_bytes, goal="", at_least=None):
    # From the wall time, like every other row (Google Benchmark's own rate
    # divides by CPU time).
    s = summarize([image_bytes / t / 1e9 for t in seconds_of(records)])
    t = summarize(seconds_of(records))
    verdict = ""
    if at_least is not None:
        verdict = "yes" if s.median >= at_least else "NO"
    return Row(what, str(s.n), f"{s.median:.2f} GB/s", f"{s.iqr:.2f} GB/s", f"{format_time(t.median)} a 64 KB pass",
               goal, verdict)


def section(bench, repetitions, min_time):
    runs = run_benchmarks(bench, repetitions, min_time, "LoadHexFile|LoadBinFile|MakeDumpRows|Crc16")
    rows = [
        time_row("LoadHexFile, 16 B/record", runs["BM_LoadHexFile/bytes_per_record:16"], "< 1 ms", 1e-3),
        time_row("LoadHexFile, 32 B/record", runs["BM_LoadHexFile/bytes_per_record:32"], "< 1 ms", 1e-3),
        time_row("LoadBinFile", runs["BM_LoadBinFile"]),
        time_row("MakeDumpRows, 4,096 rows of 64 KB", runs["BM_MakeDumpRows64K"]),
        rate_row("Crc16Of over 64 KB", runs["BM_Crc16Of64K"], IMAGE_SIZE, ">= 1 GB/s", 1.0),
        rate_row("Crc16Update over 64 KB, a call a byte", runs["BM_Crc16Update64K"], IMAGE_SIZE),
    ]
    return Section("2. In process (Google Benchmark), 64 KB", rows)


def download_rows(bench, repetitions, min_time, goal_ratio):
    """The in-memory downloads: host cost unpaced, and the paced wire time on
    the driven clock with its ratio to the wire limit."""
    runs = run_benchmarks(bench, repetitions, min_time, "Download64K")
    paced = runs["BM_Download64KPacedWireTime"]
    wire = summarize([r["wire_ms"] / 1e3 for r in paced])
    limit = paced[0]["limit_ms"] / 1e3
    host = summarize(seconds_of(runs["BM_Download64KUnpaced"]))
    unpaced = time_row("in memory, unpaced: host cost", runs["BM_Download64KUnpaced"],
                       versus=f"{limit / host.median:.0f}x under the limit")
    ratio = limit / wire.median
    paced_row = Row("in memory, paced 115200 8N2: wire time (driven clock)", str(wire.n), format_time(wire.median),
                    format_time_like(wire.iqr, wire.median), f"{ratio:.3f} of limit {limit:.3f} s",
                    f">= {goal_ratio} of limit", "yes" if ratio >= goal_ratio else "NO")
    return [unpaced, paced_row]
