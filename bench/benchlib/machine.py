"""What the run ran on: shown above the table, since figures from another
machine or a busy one do not compare."""
import datetime
import os
import platform
import subprocess


def cpu_model():
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    return line.split(":", 1)[1].strip()
    except OSError:
        pass
    return platform.processor() or "unknown"


def memory_gib():
    try:
        with open("/proc/meminfo") as f:
            for line in f:
                if line.startswith("MemTotal:"):
                    return int(line.split()[1]) / (1024 * 1024)
    except OSError:
        pass
    return 0.0


def commit(root):
    done = subprocess.run(["git", "-C", root, "rev-parse", "--short", "HEAD"], capture_output=True, text=True)
    return done.stdout.strip() if done.returncode == 0 else "unknown"


def describe(root):
    return (f"{datetime.datetime.now().astimezone():%Y-%m-%d %H:%M %Z}, commit {commit(root)}; "
            f"{cpu_model()}, {os.cpu_count()} CPUs, {memory_gib():.1f} GiB; {platform.system()} {platform.release()}")


def load_average():
    return f"{os.getloadavg()[0]:.2f}"
