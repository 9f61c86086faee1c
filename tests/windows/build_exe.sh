#!/usr/bin/env bash
# The Wine tests' fixture: builds marbek-cli.exe with scripts/build-windows
# into the folder given, and marbek.exe, the window, too where the static Qt
# for Windows is there (scripts/build-windows-qt, built once). Where
# MinGW-w64 is missing it builds nothing and says so; the Wine tests then
# skip for want of the .exe.
# Usage: build_exe.sh BUILD_DIR
set -euo pipefail
scripts=$(dirname "$0")/../../scripts
if ! command -v x86_64-w64-mingw32-g++-posix >/dev/null; then
  echo "MinGW-w64 is missing (scripts/setup --tests installs g++-mingw-w64-x86-64): marbek-cli.exe not built"
  exit 0
fi
window=()
if "$scripts/build-windows-qt" --check; then
  window=(--window)
else
  rm -f "$1/marbek.exe" "$1/marbek-windows-x86_64.zip"
  echo "no Qt for Windows: marbek.exe not built (scripts/build-windows --window builds it, about half an hour on two cores, once)"
fi
MARBEK_WINDOWS_BUILD_DIR=$1 exec "$scripts/build-windows" "${window[@]}"
