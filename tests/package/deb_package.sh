#!/usr/bin/env bash
# Builds the Debian package from the build tree (cpack; without cpack,
# `cmake --install` into a scratch root stands in), unpacks it, and checks
# that the installed layout works: every file in place, marbek-cli runs and
# lists the ports without Qt, the desktop entry is valid, the package
# depends on the Qt 6 runtime and a fixed-pitch font (for the window) and carries the licence and
# the changelog of this version; then lintian, run without privileges, must
# report no error and no warning on it.
#
#   deb_package.sh BUILD_DIR VERSION
#
# VERSION is the project's (0.5.0).
set -euo pipefail

build=$1
project_version=$2
here=$(cd "$(dirname "$0")" && pwd)

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
root=$scratch/root

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

if command -v cpack >/dev/null; then
  # -B keeps cpack's work files and the package out of the build tree, so a
  # second run beside this one cannot collide with it.
  (cd "$build" && cpack -G DEB -B "$scratch/pkg" >"$scratch/cpack.log" 2>&1) ||
    { cat "$scratch/cpack.log" >&2; fail "cpack -G DEB"; }
  debs=("$scratch"/pkg/marbek_*.deb)
  [ -f "${debs[0]}" ] || fail "cpack made no marbek_*.deb"
  [ ${#debs[@]} -eq 1 ] || fail "cpack made ${#debs[@]} packages"
  deb=${debs[0]}
  dpkg -x "$deb" "$root"

  depends=$(dpkg-deb -f "$deb" Depends)
  [ -n "$depends" ] || fail "the package has no Depends"
  [[ $depends == *libqt6* ]] || fail "Depends names no Qt 6 library: $depends"
  [[ $depends == *fonts-dejavu-core* ]] || fail "Depends names no fixed-pitch font for the dump: $depends"
  [ "$(dpkg-deb -f "$deb" Package)" = marbek ] || fail "package name"
  [ "$(dpkg-deb -f "$deb" Section)" = electronics ] || fail "section"
  [ "$(dpkg-deb -f "$deb" Version)" = "$project_version-1" ] ||
    fail "version $(dpkg-deb -f "$deb" Version), not $project_version-1"
  [[ $(dpkg-deb -f "$deb" Maintainer) == *" <"*@*">" ]] || fail "maintainer: $(dpkg-deb -f "$deb" Maintainer)"
  # Only what cmake --install lists goes in: no tests, benchmarks or libraries.
  unexpected=$(dpkg-deb -c "$deb" | awk '{print $6}' | grep -Ev '^\./usr/(bin|libexec|share)(/|$)|^\./(usr/)?$' || true)
  [ -z "$unexpected" ] || fail "unexpected files in the package: $unexpected"
else
  echo "cpack not found: checking cmake --install into a scratch root instead"
  DESTDIR=$root cmake --install "$build" --prefix /usr >"$scratch/install.log" ||
    { cat "$scratch/install.log" >&2; fail "cmake --install"; }
fi

expected=(
  usr/bin/marbek
  usr/bin/marbek-cli
  usr/bin/orba-sim
  usr/share/applications/marbek.desktop
  usr/share/icons/hicolor/scalable/apps/marbek.svg
  usr/share/icons/hicolor/48x48/apps/marbek.png
  usr/share/icons/hicolor/256x256/apps/marbek.png
  usr/share/man/man1/marbek.1.gz
  usr/share/man/man1/marbek-cli.1.gz
  usr/share/man/man1/orba-sim.1.gz
  usr/share/doc/marbek/copyright
  usr/share/doc/marbek/changelog.gz
  usr/share/doc/marbek/changelog.Debian.gz
)
for file in "${expected[@]}"; do
  [ -f "$root/$file" ] || fail "$file is not in the package"
done
for program in usr/bin/marbek usr/bin/marbek-cli usr/bin/orba-sim; do
  [ -x "$root/$program" ] || fail "$program is not executable"
done

# desktop-file-utils and groff-base come from scripts/setup --tests.
desktop-file-validate "$root/usr/share/applications/marbek.desktop" || fail "desktop entry"
for page in "$root"/usr/share/man/man1/*.1.gz; do
  warnings=$(zcat "$page" | LC_ALL=C.UTF-8 groff -man -Tutf8 -ww -z 2>&1) || fail "groff on $page"
  [ -z "$warnings" ] || fail "groff warns on $page: $warnings"
  zcat "$page" | head -n 1 | grep -q "\"marbek $project_version\"" || fail "$page names another version"
done

# The licence, in Debian's machine-readable form, with our own code under MIT.
copyright=$root/usr/share/doc/marbek/copyright
head -n 1 "$copyright" | grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "copyright is not in the machine-readable format"
grep -q '^Copyright: 2026 The MARBEK developers$' "$copyright" || fail "copyright names no MARBEK developers"
grep -q 'LGPL-3' "$copyright" || fail "copyright does not name Qt's licence"
# The changelog's newest entry is this version.
zcat "$root/usr/share/doc/marbek/changelog.Debian.gz" | head -n 1 |
  grep -q "^marbek ($project_version-1) " || fail "changelog.Debian does not start with $project_version-1"

version=$("$root/usr/bin/marbek-cli" --version) || fail "marbek-cli --version"
[[ $version == "marbek-cli "* ]] || fail "marbek-cli --version printed: $version"

# The command line carries its serial ports itself, without Qt. The build
# tree is not on the way: the working directory is the scratch folder and
# PATH holds no build folder.
if readelf -d "$root/usr/bin/marbek-cli" | grep -q 'NEEDED.*Qt'; then
  fail "marbek-cli links Qt"
fi
(cd "$scratch" && PATH=/usr/bin:/bin "$root/usr/bin/marbek-cli" ports >"$scratch/ports.out" 2>"$scratch/ports.err") ||
  { cat "$scratch/ports.err" >&2; fail "marbek-cli ports in the installed layout"; }

if [ -n "${deb:-}" ]; then
  bash "$here/../../scripts/lintian-check" "$deb" || fail "lintian reports errors or warnings"
fi

echo "package checks passed"
