#!/usr/bin/env python3
"""The commands in the guide's pages work as the pages show them.

    run_pages.py --bin DIR [--bin DIR...] SOURCE_DIR PAGE...

Runs every "$ " line of each ```console block of PAGE (a line ending in
"\\" goes on on the next), with marbek-cli and orba-sim of the build first
in PATH, in a scratch folder that holds a copy of the page's own folder
when the page is a recipe (docs/recipes/NAME/README.md: its sources and
the files its toolchain made), else a copy of examples/. Each command must
exit with 0, or with N when the line ends in "# exit status N"; each line
shown after it, up to the next "$ " line, must be a line of what it
printed (stdout and stderr; "..." stands for lines left out).

A command of a cross toolchain (cl65, sdcc, m68k-linux-gnu-gcc, ...) runs
where the toolchain is installed and is skipped, with a line saying so,
where it is not; the files it makes must then be byte for byte the ones
kept beside the page, so that the kept files are what the page's commands
make. Exits with 1 when a command fails.
"""
import argparse
import filecmp
import os
import re
import shutil
import subprocess
import sys
import tempfile

TOOLCHAIN = {"cl65", "ca65", "ld65", "sdcc", "packihx", "makebin", "as", "ld", "srec_cat",
             "m68k-linux-gnu-gcc", "m68k-linux-gnu-objcopy"}
EXIT = re.compile(r"#\s*exit status (\d+)\s*$")


def console_blocks(path):
    """The commands of the page's console blocks: (line number, command, expected lines)."""
    with open(path, encoding="utf-8") as f:
        lines = f.read().splitlines()
    steps, inside, i = [], False, 0
    while i < len(lines):
        line = lines[i]
        if re.match(r"^\s*```", line):
            inside = (not inside) and line.strip() == "```console"
        elif inside and line.startswith("$ "):
            number, command = i + 1, line[2:]
            while command.endswith("\\") and i + 1 < len(lines):
                i += 1
                command = command[:-1] + " " + lines[i].strip()
            steps.append([number, command, []])
        elif inside and steps and line.strip() not in ("", "..."):
            steps[-1][2].append(line.rstrip())
        i += 1
    return steps


def scratch_copy(root, page, work):
    here = os.path.dirname(page)
    if os.path.basename(page) == "README.md" and os.path.dirname(here) == os.path.join(root, "docs", "recipes"):
        shutil.copytree(here, work, dirs_exist_ok=True)
        return here
    shutil.copytree(os.path.join(root, "examples"), os.path.join(work, "examples"))
    return None


def run_page(root, page, env):
    faults, rel = [], os.path.relpath(page, root)
    with tempfile.TemporaryDirectory(prefix="marbek-page-") as work:
        kept = scratch_copy(root, page, work)
        for number, command, expected in console_blocks(page):
            where = f"{rel}:{number}: {command}"
            tool = command.split()[0]
            if tool in TOOLCHAIN and shutil.which(tool) is None:
                print(f"{where}: skipped, {tool} is not installed (the kept files stand)")
                continue
            m = EXIT.search(command)
            status = int(m.group(1)) if m else 0
            try:
                done = subprocess.run(["bash", "-c", command], cwd=work, env=env, timeout=60,
                                      stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
            except subprocess.TimeoutExpired:
                faults.append(f"{where}: did not end within 60 s")
                continue
            out = done.stdout.decode("utf-8", "replace")
            printed = {line.rstrip() for line in out.splitlines()}
            if done.returncode != status:
                faults.append(f"{where}: exit status {done.returncode}, the page says {status}\n{out}")
            for line in expected:
                if line not in printed:
                    faults.append(f"{where}: the page shows '{line}', the command did not print it\n{out}")
        if kept:
            for name in sorted(os.listdir(kept)):
                if os.path.isfile(os.path.join(kept, name)) and \
                        not filecmp.cmp(os.path.join(kept, name), os.path.join(work, name), shallow=False):
                    faults.append(f"{rel}: the page's commands make a {name} that differs from the one kept "
                                  f"beside it (run them there and commit what they make)")
    return faults


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", action="append", default=[])
    parser.add_argument("root")
    parser.add_argument("pages", nargs="+")
    args = parser.parse_args()
    root = os.path.abspath(args.root)
    env = dict(os.environ)
    env["PATH"] = os.pathsep.join([os.path.abspath(b) for b in args.bin] + [env.get("PATH", "")])
    for name in ("MARBEK_PORT", "MARBEK_TYPE"):
        env.pop(name, None)
    faults = []
    for page in args.pages:
        faults += run_page(root, os.path.abspath(os.path.join(root, page)), env)
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
