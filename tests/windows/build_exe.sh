#!/usr/bin/env bash
# The Wine tests' fixture: builds marbek-cli.exe with scripts/build-windows
# into the folder given. Where MinGW-w64 is missing it builds nothing and
# says so; the Wine test then skips for want of the .exe.
# Usage: build_exe.sh BUILD_DIR
set -euo pipefail
if ! command -v x86_64-w64-mingw32-g++-posix >/dev/null; then
  echo "MinGW-w64 is missing (scripts/setup --tests installs g++-mingw-w64-x86-64): marbek-cli.exe not built"
  exit 0
fi
MARBEK_WINDOWS_BUILD_DIR=$1 exec "$(dirname "$0")/../../scripts/build-windows"
