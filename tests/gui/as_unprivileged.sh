#!/bin/sh
# Runs PROGRAM [ARGS...] as the unprivileged user nobody when started as
# root, else as it is. Root's build may lie where nobody cannot go (a clone
# in /root, mode 0700): the program runs as a copy in a scratch folder of its
# own, which is also its current folder, and the folder is removed after.
set -eu
program=$1
shift
if [ "$(id -u)" != 0 ]; then
  exec "$program" "$@"
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
chmod 755 "$scratch"
cp "$program" "$scratch/"
cd "$scratch"
setpriv --reuid=65534 --regid=65534 --clear-groups "$scratch/$(basename "$program")" "$@"
