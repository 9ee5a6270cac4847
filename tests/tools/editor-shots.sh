#!/bin/sh
# editor-shots.sh SHOTS: the command line of vandrel-editor-shots, without a display: bad arguments are
# refused, a run writes one PNG per view at 922 x 530 and 1844 x 1060, one of the gear browser over each
# view, one per catalogue unit in its slot, one per main-menu view and the preset panel in list and save mode,
# and the user's folders stay untouched.
set -eu
shots="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config"
unset DISPLAY
cd "$work"

expect_exit() { # CODE COMMAND...
    code=$1; shift
    set +e; "$@" >"$work/out.txt" 2>&1; rc=$?; set -e
    [ "$rc" -eq "$code" ] || { echo "exit $rc, expected $code: $*"; cat "$work/out.txt"; exit 1; }
}

expect_exit 2 "$shots"
expect_exit 2 "$shots" a b
touch "$work/file"
expect_exit 1 "$shots" "$work/file"
grep -q "^vandrel-editor-shots: cannot create" "$work/out.txt"

expect_exit 0 "$shots" out
# Every unit built and gone: the framework's count of live objects (a debug build's) is left with none.
if grep -q "Leaked objects detected" "$work/out.txt"; then grep -A2 "Leaked objects" "$work/out.txt"; exit 1; fi
# Width and height from each PNG's header (bytes 16..23, big-endian).
size() { od -An -tu1 -j16 -N8 "$1" | awk '{ printf "%dx%d", $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8 }'; }
for view in 0-pedals 1-amp 2-cabinets 3-effects; do
    for s in 922x530 1844x1060; do
        f="out/$view-$s.png"
        [ -f "$f" ] || { echo "missing $f"; ls out; exit 1; }
        [ "$(size "$f")" = "$s" ] || { echo "$f is $(size "$f")"; exit 1; }
    done
done
for view in 0-pedals 1-amp 2-cabinets 3-effects; do
    [ "$(size "out/browser-$view.png")" = 922x530 ] || { echo "missing or wrong browser-$view.png"; ls out; exit 1; }
done
for f in units/amp-NAMPlayer.png units/cabinet-CabLoader.png units/cabinet-IRLoader.png; do
    [ -f "out/$f" ] || { echo "missing $f"; ls out/units; exit 1; }
done
for f in out/preset-panel-list.png out/preset-panel-save.png; do
    [ "$(size "$f")" = 922x530 ] || { echo "missing or wrong $f"; ls out; exit 1; }
done
for view in tuner midi preset-browser calibrator about amp-module-settings cab-downloader; do
    f="out/view-$view.png"
    [ -f "$f" ] || { echo "missing $f"; ls out; exit 1; }
    [ "$(size "$f")" = 922x530 ] || { echo "$f is $(size "$f")"; exit 1; }
done
[ "$(ls out | wc -l)" -eq 22 ] || { echo "unexpected files:"; ls out; exit 1; }
written=$(find "$work/config" "$work/data" -type f 2>/dev/null || true)
[ -z "$written" ] || { echo "the tool wrote into the user's folders: $written"; exit 1; }
