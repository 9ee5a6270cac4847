#!/bin/sh
# The command lines of vandrel-panel-images and vandrel-panels, in a fresh data folder and without a display.
# The pack of every registered layout is drawn once per run, in parts side by side (one drawing of the whole
# pack under the sanitizers on a busy machine takes longer than a test may):
#   panel-image-tools.sh part GENERATOR I N PARTS     draws part I of N into PARTS/part-I.dat; it reports its
#                                                     run time
#   panel-image-tools.sh pack N PARTS PACK            joins the N parts into PACK
#                                                     and its layouts' key into PACK.key. The tests that read
#                                                     the pack wait for this one.
#   panel-image-tools.sh commands GENERATOR PANELS PACK   refused command lines, and the pack installed from a
#                                                     cache that holds PACK
#   panel-image-tools.sh again GENERATOR I N PARTS    part I drawn again: the same bytes as PARTS/part-I.dat
#   panel-image-tools.sh panels GENERATOR PANELS PACK every registered panel drawn by vandrel-panels from PACK
set -eu
mode="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config"
unset DISPLAY

expect_exit() { # CODE COMMAND...
    code=$1; shift
    set +e; "$@" >"$work/out.txt" 2>&1; rc=$?; set -e
    [ "$rc" -eq "$code" ] || { echo "exit $rc, expected $code: $*"; cat "$work/out.txt"; exit 1; }
}

# The key of the layouts that a part's output line names.
key_of() { sed -n 's/^vandrel-panel-images: part .* layouts \([0-9a-f]*\)$/\1/p' "$1"; }

if [ "$mode" = part ]; then
    gen="$2" part="$3" parts="$4" dir="$5"
    mkdir -p "$dir"
    rm -f "$dir/part-$part.dat" "$dir/part-$part.txt"
    expect_exit 0 "$gen" --part "$part/$parts" "$dir/part-$part.dat"
    grep -q "done in [0-9.]* s" "$work/out.txt"
    [ -n "$(key_of "$work/out.txt")" ] || { echo "no key in the output"; cat "$work/out.txt"; exit 1; }
    cp "$work/out.txt" "$dir/part-$part.txt"
    cat "$work/out.txt"
    exit 0
fi

if [ "$mode" = pack ]; then
    parts="$2" dir="$3" out="$4"
    mkdir -p "$(dirname "$out")"
    rm -f "$out" "$out.key" "$out.tmp"
    # Every part drawn in this run, for the same layouts.
    key=$(key_of "$dir/part-1.txt")
    i=1
    while [ "$i" -le "$parts" ]; do
        [ -f "$dir/part-$i.dat" ] || { echo "no part $i of $parts"; exit 1; }
        [ "$(key_of "$dir/part-$i.txt")" = "$key" ] || { echo "part $i is of other layouts"; exit 1; }
        cat "$dir/part-$i.dat" >> "$out.tmp"
        i=$((i + 1))
    done
    mv "$out.tmp" "$out"
    echo "$key" > "$out.key"
    [ -s "$out" ] || { echo "no pack at $out"; exit 1; }
    exit 0
fi

gen="$2"
cd "$work"
pack="$work/data/Brastok/VandrelData/newgfx.dat"

if [ "$mode" = commands ]; then
    panels="$3" drawn="$4"
    # Bad command lines and unusable paths are refused.
    expect_exit 2 "$gen"
    expect_exit 2 "$gen" --install
    for bad in 0/4 5/4 1/0 1/65 x/4 1/ /4 4; do
        expect_exit 2 "$gen" --part "$bad" bad.dat
    done
    [ ! -e bad.dat ]
    expect_exit 2 "$panels"
    expect_exit 2 "$panels" out --height 0
    expect_exit 2 "$panels" out --height 12x
    mkdir "$work/folder"
    expect_exit 1 "$gen" "$work/folder"
    grep -q "^vandrel-panel-images: cannot write" "$work/out.txt"
    expect_exit 1 "$gen" --part 1/2 "$work/folder"
    grep -q "^vandrel-panel-images: cannot write" "$work/out.txt"
    expect_exit 1 "$panels" out
    grep -q "^vandrel-panels: no graphics pack at" "$work/out.txt"

    # The pack: installed from the cache that holds the one joined for this run (the same bytes in the
    # data folder, written by temporary file and rename), then found up to date.
    mkdir cache
    cp "$drawn" "cache/newgfx-$(cat "$drawn.key").dat"
    expect_exit 0 "$gen" --install cache
    grep -q "layouts unchanged" "$work/out.txt"
    grep -q "installed $pack" "$work/out.txt"
    cmp "$drawn" "$pack"
    expect_exit 0 "$gen" --install cache
    grep -q "layouts unchanged" "$work/out.txt"
    grep -q "is up to date" "$work/out.txt"
    [ "$(ls cache | wc -l)" -eq 1 ]
    [ -z "$(ls -A "$work/data/Brastok/VandrelData" | grep -v '^newgfx.dat$' || true)" ] || { echo "a temporary file was left"; exit 1; }
    exit 0
fi

if [ "$mode" = again ]; then
    part="$3" parts="$4" dir="$5"
    # A part drawn again in another process gives the same bytes.
    expect_exit 0 "$gen" --part "$part/$parts" again.dat
    cmp again.dat "$dir/part-$part.dat"
    cat "$work/out.txt"
    exit 0
fi

if [ "$mode" = panels ]; then
    panels="$3" drawn="$4"
    # One PNG per registered panel, from the pack in the data folder.
    mkdir -p "$(dirname "$pack")"
    cp "$drawn" "$pack"
    expect_exit 0 "$panels" out --height 120
    ls out/*.png >/dev/null
    grep -q "panels in" "$work/out.txt"
    [ -s out/contact-sheet.png ] || { echo "no contact sheet"; exit 1; }
    cat "$work/out.txt"
    exit 0
fi

echo "unknown mode $mode"
exit 2
