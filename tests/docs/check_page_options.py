#!/usr/bin/env python3
"""Every option the users' pages name is one a program takes.

    check_page_options.py SOURCE_DIR MARBEK_CLI ORBA_SIM MARBEK

Takes every long option (--name) in README.md, docs/*.md and
docs/recipes/*/README.md and looks for it in what `marbek-cli --help`
(and each command's --help), `orba-sim --help` and `marbek --help` print,
so that no page tells of an option that was renamed or never was. Options
of the toolchains and of our scripts that the pages show are listed below.
Exits with 1 and names each option no program takes.
"""
import glob
import os
import re
import subprocess
import sys

COMMANDS = ["load", "info", "ports", "test", "reset", "send", "switch"]
# Options of other programs in the pages' commands: scripts/setup --tests,
# scripts/build-windows --window, scripts/package --lintian, GNU as and ld,
# sdcc, and the m68k linker's --build-id.
OTHERS = {"tests", "window", "lintian", "32", "oformat", "code-loc", "data-loc", "build-id"}
OPTION = re.compile(r"(?<![\w-])--([a-z0-9][a-z0-9-]*)")


def help_text(argv):
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    done = subprocess.run(argv + ["--help"], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                          env=env, timeout=30)
    return done.stdout.decode("utf-8", "replace")


def main():
    root, cli, sim, window = sys.argv[1:5]
    taken = set(OTHERS)
    for argv in [[cli]] + [[cli, c] for c in COMMANDS] + [[sim], [window]]:
        taken |= set(OPTION.findall(help_text(argv)))
    pages = [os.path.join(root, "README.md")] + sorted(glob.glob(os.path.join(root, "docs", "*.md"))) + \
        sorted(glob.glob(os.path.join(root, "docs", "recipes", "*", "README.md")))
    faults = []
    for page in pages:
        with open(page, encoding="utf-8") as f:
            for number, line in enumerate(f, 1):
                for option in OPTION.findall(line):
                    if option not in taken:
                        faults.append(f"{os.path.relpath(page, root)}:{number}: --{option} is no option of "
                                      f"marbek-cli, orba-sim or marbek")
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
