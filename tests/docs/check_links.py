#!/usr/bin/env python3
"""Every relative link between the guide's pages resolves.

    check_links.py SOURCE_DIR

Looks at README.md, CHANGELOG.md and every .md file under docs/: each
[text](target) and ![alt](target) that is not a web address must name a
file or folder of the tree, and a #fragment a heading of the page it
names (as GitHub makes its anchors). Every page under docs/ must also be
reachable from README.md by such links, so that no page is left without a
way in. Prints one line per fault and exits with 1 when there is one.
"""
import os
import re
import sys

LINK = re.compile(r"!?\[(?:[^\]\\]|\\.)*\]\(\s*<?([^)\s>]+)>?(?:\s+\"[^\"]*\")?\s*\)")
FENCE = re.compile(r"^\s*(```|~~~)")


def prose_lines(path, keep_code=False):
    """The page's lines outside fenced code blocks, with their numbers;
    without inline code unless keep_code (a link in code is no link)."""
    inside = False
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            if FENCE.match(line):
                inside = not inside
                continue
            if not inside:
                yield number, line if keep_code else re.sub(r"`[^`]*`", "", line)


def anchor_of(heading):
    text = re.sub(r"[^\w\- ]", "", heading.strip().lower())
    return text.replace(" ", "-")


def anchors(path):
    found = set()
    for _, line in prose_lines(path, keep_code=True):
        m = re.match(r"^#{1,6}\s+(.*?)\s*#*\s*$", line)
        if m:
            found.add(anchor_of(m.group(1)))
    return found


def pages(root):
    yield os.path.join(root, "README.md")
    yield os.path.join(root, "CHANGELOG.md")
    for folder, _, files in os.walk(os.path.join(root, "docs")):
        for name in sorted(files):
            if name.endswith(".md"):
                yield os.path.join(folder, name)


def main():
    root = os.path.abspath(sys.argv[1])
    faults = []
    links = {}
    for page in pages(root):
        rel = os.path.relpath(page, root)
        links[page] = set()
        for number, line in prose_lines(page):
            for target in LINK.findall(line):
                if re.match(r"^[a-z][a-z0-9+.-]*:", target):
                    continue
                path, _, fragment = target.partition("#")
                dest = os.path.normpath(os.path.join(os.path.dirname(page), path)) if path else page
                where = f"{rel}:{number}: {target}"
                if not os.path.exists(dest):
                    faults.append(f"{where}: no such file")
                    continue
                if os.path.isdir(dest) and os.path.exists(os.path.join(dest, "README.md")):
                    dest = os.path.join(dest, "README.md")
                if fragment and (not dest.endswith(".md") or fragment not in anchors(dest)):
                    faults.append(f"{where}: no heading for #{fragment}")
                links[page].add(dest)
    seen, todo = set(), [os.path.join(root, "README.md")]
    while todo:
        page = todo.pop()
        if page not in seen:
            seen.add(page)
            todo.extend(d for d in links.get(page, ()) if d.endswith(".md"))
    for page in links:
        if os.path.relpath(page, root).startswith("docs" + os.sep) and page not in seen:
            faults.append(f"{os.path.relpath(page, root)}: no link from README.md leads here")
    for fault in faults:
        print(fault)
    print(f"{len(links)} pages, {sum(len(v) for v in links.values())} links, {len(faults)} faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
