#!/bin/sh
# panel-pack.sh GENERATOR PACK: writes the pack of every registered layout to PACK, named relative to its
# folder, in a fresh data folder and without a display; it reports its run time. The tests that read the
# pack (panel-image-tools.sh, and tests/support/RegisteredPack.h) wait for this one.
set -eu
gen="$1"
out="$2"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config"
unset DISPLAY
mkdir -p "$(dirname "$out")"
rm -f "$out"
cd "$(dirname "$out")"
set +e; "$gen" "$(basename "$out")" >"$work/out.txt" 2>&1; rc=$?; set -e
[ "$rc" -eq 0 ] || { echo "exit $rc, expected 0"; cat "$work/out.txt"; exit 1; }
grep -q "done in [0-9.]* s" "$work/out.txt" || { cat "$work/out.txt"; exit 1; }
[ -s "$out" ] || { echo "no pack at $out"; exit 1; }
cat "$work/out.txt"
