#!/bin/sh
# The command lines of vandrel-panel-images and vandrel-panels, in a fresh data folder and without a display.
#   panel-image-tools.sh pack GENERATOR PACK           writes the pack of every registered layout to PACK
#                                                      (named relative to its folder); it reports its run time.
#                                                      The tests that read the pack wait for this one.
#   panel-image-tools.sh tools GENERATOR PANELS PACK   everything else, PACK being the pack written above
set -eu
mode="$1"
gen="$2"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config"
unset DISPLAY

expect_exit() { # CODE COMMAND...
    code=$1; shift
    set +e; "$@" >"$work/out.txt" 2>&1; rc=$?; set -e
    [ "$rc" -eq "$code" ] || { echo "exit $rc, expected $code: $*"; cat "$work/out.txt"; exit 1; }
}

if [ "$mode" = pack ]; then
    out="$3"
    mkdir -p "$(dirname "$out")"
    rm -f "$out"
    cd "$(dirname "$out")"
    expect_exit 0 "$gen" "$(basename "$out")"
    grep -q "done in [0-9.]* s" "$work/out.txt"
    [ -s "$out" ] || { echo "no pack at $out"; exit 1; }
    exit 0
fi

panels="$3"
drawn="$4"
cd "$work"
pack="$work/data/Brastok/VandrelData/newgfx.dat"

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
