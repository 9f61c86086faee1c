#!/usr/bin/env bash
# The Windows zip may be passed on: it holds the program with our licence
# and the licence texts of everything linked into it (the MinGW-w64 runtime
# and winpthreads, the GCC runtime, SimpleIni, CLI11), each the text of the
# Debian package that built it. Skips (77) where the zip was not built.
# Usage: zip_contents.sh ZIP
set -euo pipefail
zip=$1
if [ ! -f "$zip" ]; then
  echo "SKIP: $zip was not built (no MinGW-w64)"
  exit 77
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
(cd "$scratch" && python3 -m zipfile -e "$zip" .)
top=$scratch/marbek-cli-windows-x86_64

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

for file in marbek-cli.exe README.md CHANGELOG.md LICENSE THIRD-PARTY.txt; do
  [ -f "$top/$file" ] || fail "$file is not in the zip"
done
grep -q '^Copyright (c) 2026 The MARBEK developers$' "$top/LICENSE" || fail "LICENSE"
while read -r name origin; do
  [ -f "$top/licenses/$name" ] || fail "licenses/$name is not in the zip"
  cmp -s "$top/licenses/$name" "$origin" || fail "licenses/$name differs from $origin"
  grep -q "licenses/$name" "$top/THIRD-PARTY.txt" || fail "THIRD-PARTY.txt does not name licenses/$name"
done <<'LIST'
mingw-w64.txt /usr/share/doc/mingw-w64-x86-64-dev/copyright
gcc-runtime.txt /usr/share/doc/gcc-mingw-w64-base/copyright
GPL-3.txt /usr/share/common-licenses/GPL-3
SimpleIni.txt /usr/share/doc/libsimpleini-dev/copyright
CLI11.txt /usr/share/doc/libcli11-dev/copyright
LIST
echo "zip checks passed"
