#!/bin/sh
# factory-presets-links.sh TOOL WORK_FOLDER
# The installer with its shared data folder's "Presets" a dangling link to outside it: every preset is
# refused by name (exit 1), nothing is made at the link's target, the model is still written, and the
# closing line counts presets and other files apart.
set -u
tool=$1
root=$2/factory-links
rm -rf "$root"
data=$root/data/Brastok/VandrelData
mkdir -p "$data" "$root/config" || exit 1
ln -s "$root/nowhere" "$data/Presets" || exit 1

XDG_DATA_HOME=$root/data XDG_CONFIG_HOME=$root/config "$tool" --install >"$root/out" 2>"$root/err"
status=$?
fail() { echo "factory-presets-links: $1"; echo "--- stdout"; cat "$root/out"; echo "--- stderr"; cat "$root/err"; exit 1; }
[ "$status" -eq 1 ] || fail "exit status $status, expected 1"
grep -q "Presets is a symbolic link, not a folder" "$root/err" || fail "no refusal naming the link"
grep -qx "factory presets: 0 presets written, 1 other file; 0 already there" "$root/out" || fail "wrong closing line"
[ ! -e "$root/nowhere" ] || fail "the link's target was made"
exit 0
