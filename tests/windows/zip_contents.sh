#!/usr/bin/env bash
# The Windows zip may be passed on: it holds the programs with our licence
# and the licence texts of everything linked into them (the MinGW-w64
# runtime and winpthreads, the GCC runtime, SimpleIni, CLI11; Qt where the
# window is in it, with marbek.exe's source for relinking), each the text of
# the Debian package that built it, a Windows README that describes that zip
# and the manual pages of its programs as text. Skips (77) where
# the zip was not built.
# Usage: zip_contents.sh ZIP_FOLDER (the zip with the window is checked
# where it was built, else the command line's)
set -euo pipefail
name=marbek-windows-x86_64
[ -f "$1/$name.zip" ] || name=marbek-cli-windows-x86_64
zip=$1/$name.zip
if [ ! -f "$zip" ]; then
  echo "SKIP: $zip was not built (no MinGW-w64)"
  exit 77
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
(cd "$scratch" && python3 -m zipfile -e "$zip" .)
top=$scratch/$name

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

for file in marbek-cli.exe README-windows.txt marbek-cli.txt CHANGELOG.md LICENSE THIRD-PARTY.txt; do
  [ -f "$top/$file" ] || fail "$file is not in the zip"
done
[ -e "$top/README.md" ] && fail "the zip carries the Linux README"
grep -q $'^# .*Windows\r$' "$top/README-windows.txt" || fail "README-windows.txt is not the Windows README with CR LF line ends"
# The command line's reference: its manual page as plain text, CR LF, no
# overstriking, every option there.
grep -q $'^MARBEK-CLI(1) .*\r$' "$top/marbek-cli.txt" || fail "marbek-cli.txt is not the manual page as text with CR LF line ends"
grep -q $'\b' "$top/marbek-cli.txt" && fail "marbek-cli.txt holds backspaces (overstriking)"
for option in --type --base --watch --quiet 'EXIT STATUS'; do
  grep -q -- "$option" "$top/marbek-cli.txt" || fail "marbek-cli.txt does not say $option"
done
# Each README describes its own zip: the command line's names no window to
# start, and names its reference.
readme_cli=README-windows.txt
[ "$name" = marbek-windows-x86_64 ] && readme_cli=README-cli.txt
[ -f "$top/$readme_cli" ] || fail "$readme_cli is not in the zip"
grep -q 'marbek-cli.txt' "$top/$readme_cli" || fail "$readme_cli does not name marbek-cli.txt"
if [ "$name" = marbek-cli-windows-x86_64 ]; then
  grep -qi 'double-click\|Start `marbek.exe`' "$top/README-windows.txt" &&
    fail "README-windows.txt of the command line's zip tells the user to start marbek.exe, which it does not hold"
  grep -q 'marbek-cli-windows-x86_64.zip' "$top/README-windows.txt" ||
    fail "README-windows.txt does not name the zip it describes"
fi
licences=$(cat <<'LIST'
mingw-w64.txt /usr/share/doc/mingw-w64-x86-64-dev/copyright
gcc-runtime.txt /usr/share/doc/gcc-mingw-w64-base/copyright
GPL-3.txt /usr/share/common-licenses/GPL-3
SimpleIni.txt /usr/share/doc/libsimpleini-dev/copyright
CLI11.txt /usr/share/doc/libcli11-dev/copyright
LIST
)
if [ "$name" = marbek-windows-x86_64 ]; then
  [ -f "$top/marbek.exe" ] || fail "marbek.exe is not in the zip"
  grep -q $'^MARBEK(1) .*\r$' "$top/marbek.txt" || fail "marbek.txt, the window's manual page as text, is not in the zip"
  # The source that lets a user relink marbek.exe with another Qt.
  tar -tzf "$top/marbek-source.tar.gz" >"$scratch/source-files"
  grep -qx 'marbek-source/src/gui/Orba_boot.cpp' "$scratch/source-files" ||
    fail "marbek-source.tar.gz does not hold the window's source"
  licences+=$'\nLGPL-3.txt /usr/share/common-licenses/LGPL-3\nQt.txt /usr/share/doc/qt6-base-dev/copyright'
fi
# The page, where the machine could build it, with emscripten's licence.
if command -v emcmake >/dev/null; then
  grep -q 'MARBEK' "$top/marbek.html" || fail "marbek.html is not in the zip"
  licences+=$'\nemscripten.txt /usr/share/doc/emscripten/copyright'
fi
grep -q '^Copyright (c) 2026 The MARBEK developers$' "$top/LICENSE" || fail "LICENSE"
while read -r licence origin; do
  [ -f "$top/licenses/$licence" ] || fail "licenses/$licence is not in the zip"
  cmp -s "$top/licenses/$licence" "$origin" || fail "licenses/$licence differs from $origin"
  grep -q "licenses/$licence" "$top/THIRD-PARTY.txt" || fail "THIRD-PARTY.txt does not name licenses/$licence"
done <<<"$licences"
echo "zip checks passed"
