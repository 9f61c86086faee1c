#!/usr/bin/env python3
"""Every option a program's --help names is in its man page.

    check_man_options.py MAN_PAGE PROGRAM [SUBCOMMAND...]

Runs PROGRAM --help and PROGRAM SUBCOMMAND --help for each SUBCOMMAND
given, takes every long option (--name) they print, and looks for each in
MAN_PAGE, where roff writes it as \\-\\-name. The man page is the reference
of the options; --help is what the program takes, so an option missing
from the page is one the page fails to describe. Exits with 1 and names
each missing option when there is one.
"""
import os
import re
import subprocess
import sys


def help_options(program, subcommand):
    argv = [program] + ([subcommand] if subcommand else []) + ["--help"]
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    done = subprocess.run(argv, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=env, timeout=30)
    text = done.stdout.decode("utf-8", "replace")
    if done.returncode != 0 or "--help" not in text:
        sys.exit(f"{' '.join(argv)} failed (status {done.returncode}):\n{text}")
    return set(re.findall(r"(?<![\w-])--([a-z][a-z0-9-]*)", text))


def main():
    page, program, subcommands = sys.argv[1], sys.argv[2], sys.argv[3:]
    with open(page, encoding="utf-8") as f:
        man = f.read()
    named = set(re.findall(r"(?<![\w-])--([a-z][a-z0-9-]*)", man.replace("\\-", "-")))
    missing = []
    for sub in [None] + subcommands:
        for option in sorted(help_options(program, sub) - named):
            missing.append(f"{os.path.basename(program)} {sub or ''} --help names --{option}, "
                           f"{os.path.basename(page)} does not")
    for line in missing:
        print(line)
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())
