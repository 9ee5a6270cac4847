#!/bin/sh
# panel-image-tools.sh GENERATOR PANELS: the command lines of vandrel-panel-images and vandrel-panels,
# in a fresh data folder and without a display.
set -eu
gen="$1"
panels="$2"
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

# The pack: written, installed, then taken from the cache; it reports its run time.
expect_exit 0 "$gen" one.dat
grep -q "done in [0-9.]* s" "$work/out.txt"
expect_exit 0 "$gen" --install cache
grep -q "installed $pack" "$work/out.txt"
cmp one.dat "$pack"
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
