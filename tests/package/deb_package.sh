#!/usr/bin/env bash
# Builds the Debian package from the build tree (cpack; without cpack,
# `cmake --install` into a scratch root stands in), unpacks it, and checks
# that the installed layout works: every file in place, marbek-cli runs and
# lists the ports without Qt, the desktop entry is valid, and the package
# depends on the Qt 6 runtime (for the window).
#
#   deb_package.sh BUILD_DIR
set -euo pipefail

build=$1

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
  [ "$(dpkg-deb -f "$deb" Package)" = marbek ] || fail "package name"
  [ "$(dpkg-deb -f "$deb" Section)" = electronics ] || fail "section"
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
  usr/share/man/man1/marbek.1
  usr/share/man/man1/marbek-cli.1
  usr/share/man/man1/orba-sim.1
)
for file in "${expected[@]}"; do
  [ -f "$root/$file" ] || fail "$file is not in the package"
done
for program in usr/bin/marbek usr/bin/marbek-cli usr/bin/orba-sim; do
  [ -x "$root/$program" ] || fail "$program is not executable"
done

# desktop-file-utils and groff-base come from scripts/setup.
desktop-file-validate "$root/usr/share/applications/marbek.desktop" || fail "desktop entry"
for page in "$root"/usr/share/man/man1/*.1; do
  warnings=$(LC_ALL=C.UTF-8 groff -man -Tutf8 -ww -z "$page" 2>&1) || fail "groff on $page"
  [ -z "$warnings" ] || fail "groff warns on $page: $warnings"
done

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

echo "package checks passed"
