#!/bin/sh
# panel-image-tools.sh GENERATOR PANELS PACK: the command lines of vandrel-panel-images and vandrel-panels,
# in a fresh data folder and without a display. PACK is the pack the generator wrote to a file for this
# run (panel-pack.sh).
set -eu
gen="$1"
panels="$2"
drawn="$3"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config"
unset DISPLAY
cd "$work"
pack="$work/data/Brastok/VandrelData/newgfx.dat"

expect_exit() { # CODE COMMAND...
    code=$1; shift
    set +e; "$@" >"$work/out.txt" 2>&1; rc=$?; set -e
    [ "$rc" -eq "$code" ] || { echo "exit $rc, expected $code: $*"; cat "$work/out.txt"; exit 1; }
}

# Bad command lines and unusable paths are refused.
expect_exit 2 "$gen"
expect_exit 2 "$gen" --install
expect_exit 2 "$panels"
expect_exit 2 "$panels" out --height 0
expect_exit 2 "$panels" out --height 12x
mkdir "$work/folder"
expect_exit 1 "$gen" "$work/folder"
grep -q "^vandrel-panel-images: cannot write" "$work/out.txt"
expect_exit 1 "$panels" out
grep -q "^vandrel-panels: no graphics pack at" "$work/out.txt"

# The pack: drawn again as it is installed, the same bytes as the one written to a file, then taken from
# the cache.
expect_exit 0 "$gen" --install cache
grep -q "installed $pack" "$work/out.txt"
cmp "$drawn" "$pack"
expect_exit 0 "$gen" --install cache
grep -q "layouts unchanged" "$work/out.txt"
grep -q "is up to date" "$work/out.txt"
[ "$(ls cache | wc -l)" -eq 1 ]
[ -z "$(ls -A "$work/data/Brastok/VandrelData" | grep -v '^newgfx.dat$' || true)" ] || { echo "a temporary file was left"; exit 1; }

# One PNG per registered panel.
expect_exit 0 "$panels" out --height 120
ls out/*.png >/dev/null
grep -q "panels in" "$work/out.txt"
[ -s out/contact-sheet.png ] || { echo "no contact sheet"; exit 1; }
