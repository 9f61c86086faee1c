#!/usr/bin/env bash
# The guide's checkers fail where they should: a scratch tree with a broken
# link, a page no link leads to, a missing heading, a page whose command
# prints another line or exits otherwise, a recipe whose command makes
# another file than the one kept, a man page that leaves out an option and
# a page that names an option no program takes.
#
#   checkers_catch_faults.sh MARBEK_CLI ORBA_SIM MARBEK
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cli=$1 sim=$2 window=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# expect_fault LINE COMMAND...: COMMAND exits with 1 and prints LINE.
expect_fault() {
  local line=$1 out status=0
  shift
  out=$("$@" 2>&1) || status=$?
  [ "$status" = 1 ] || fail "$* exited with $status, not 1:\n$out"
  grep -qF -- "$line" <<<"$out" || fail "$* did not say '$line':\n$out"
}

mkdir -p "$work/docs/recipes/r" "$work/examples"
touch "$work/CHANGELOG.md"
cat >"$work/README.md" <<'END'
# t
[a](docs/a.md) [gone](docs/gone.md) [r](docs/recipes/r/README.md) [h](docs/a.md#no-such-heading)
END
printf '# A\n\n```console\n$ echo one\ntwo\n$ false\n```\n' >"$work/docs/a.md"
printf '# Alone\n' >"$work/docs/alone.md"
printf '# R\n\n```console\n$ echo made > out.txt\n```\n' >"$work/docs/recipes/r/README.md"
echo kept >"$work/docs/recipes/r/out.txt"

links=(python3 "$here/check_links.py" "$work")
expect_fault "README.md:2: docs/gone.md: no such file" "${links[@]}"
expect_fault "docs/a.md#no-such-heading: no heading" "${links[@]}"
expect_fault "docs/alone.md: no link from README.md leads here" "${links[@]}"

pages=(python3 "$here/run_pages.py" "$work")
expect_fault "the page shows 'two', the command did not print it" "${pages[@]}" docs/a.md
expect_fault "false: exit status 1, the page says 0" "${pages[@]}" docs/a.md
expect_fault "make a out.txt that differs from the one kept" "${pages[@]}" docs/recipes/r/README.md

printf '.TH T 1\n.B \\-\\-type\n' >"$work/t.1"
expect_fault "names --verify, t.1 does not" python3 "$here/check_man_options.py" "$work/t.1" "$cli" send
printf 'marbek-cli send rom.hex --no-such-option\n' >>"$work/docs/alone.md"
expect_fault "docs/alone.md:2: --no-such-option is no option" \
  python3 "$here/check_page_options.py" "$work" "$cli" "$sim" "$window"
echo "the checkers catch each fault"
