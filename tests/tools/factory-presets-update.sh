#!/bin/sh
# factory-presets-update.sh TOOL BANKS WORK_FOLDER
# The installer over the banks that earlier versions installed (BANKS/<bank>: a data folder's files byte for
# byte as that version left them). Each runs in a folder of its own with XDG_DATA_HOME=/proc/self/cwd/data,
# the data folder the first bank was installed to (its "Neural Drive" names the model by that absolute path).
# BANKS/first is what vandrel-factory-presets --install wrote as of 45909cb (the last main before the bank was
# voiced), BANKS/voiced what it wrote as of 747b080, both run that way; BANKS/first-neural-drive-elsewhere.zqpreset
# is the first bank's "Neural Drive" installed with XDG_DATA_HOME="/tmp/vandrel bank's \"old\" & <data>".
# Over each bank the installer exits 0, names what it updated and removed, keeps nothing, and leaves exactly
# the files a fresh install writes; with one file edited it keeps that one byte for byte, names it as kept,
# and updates the rest.
set -u
tool=$1
banks=$2
root=$3/factory-update
rm -rf "$root"
mkdir -p "$root" || exit 1

fail() { echo "factory-presets-update: $1"; [ -f "$2" ] && { echo "--- output"; cat "$2"; }; exit 1; }

# install FOLDER: runs the installer with FOLDER/data as the data home; output in FOLDER/out, status in $status.
install() {
    (cd "$1" && XDG_DATA_HOME=/proc/self/cwd/data XDG_CONFIG_HOME=/proc/self/cwd/config "$tool" --install >out 2>&1)
    status=$?
}

# The bank as a fresh install writes it.
mkdir -p "$root/fresh"
install "$root/fresh"
[ "$status" -eq 0 ] || fail "a fresh install exits $status" "$root/fresh/out"
fresh=$root/fresh/data/Brastok/VandrelData
shown=/proc/self/cwd/data/Brastok/VandrelData   # the data folder as the installer names it

# Each bank is installed over as it was, then with one file edited (one byte more): in the first bank a
# preset the new bank replaces, in the voiced one the preset the new bank moved to another folder.
for bank in first voiced; do
    case $bank in
        first) edit="Presets/Crunch/Plexi Crunch.zqpreset" ;;
        voiced) edit="Presets/Ambient/Harmony Lead.zqpreset" ;;
    esac
    for edited in "" "$edit"; do
        case=$root/$bank${edited:+-edited}
        data=$case/data/Brastok/VandrelData
        mkdir -p "$data" || exit 1
        cp -R "$banks/$bank/." "$data/" || exit 1
        if [ -n "$edited" ]; then
            printf 'x' >>"$data/$edited" || exit 1
            cp "$data/$edited" "$case/edited-copy" || exit 1
        fi
        install "$case"
        [ "$status" -eq 0 ] || fail "$bank${edited:+ (edited)}: exit status $status" "$case/out"
        grep -q "^updated (an earlier factory version): $shown/Presets/" "$case/out" || fail "$bank: no file updated" "$case/out"
        grep -q "^factory presets: .* updated.*; [0-9]* already there$" "$case/out" || fail "$bank: no closing line with the updates" "$case/out"
        if [ -z "$edited" ]; then
            ! grep -q "^kept" "$case/out" || fail "$bank: a file was kept" "$case/out"
            grep -qx "removed (an earlier factory version; the bank has moved it to another folder): $shown/Presets/Ambient/Harmony Lead.zqpreset" \
                "$case/out" || fail "$bank: the moved preset's old copy is not named as removed" "$case/out"
            diff -r "$fresh" "$data" >"$case/diff" 2>&1 || fail "$bank: the data folder differs from a fresh install" "$case/diff"
        else
            [ "$(grep -c "^kept" "$case/out")" -eq 1 ] || fail "$bank: not one kept file" "$case/out"
            grep -qx "kept (changed since the factory installed it): $shown/$edited" "$case/out" || fail "$bank: the edited file is not named as kept" "$case/out"
            cmp -s "$case/edited-copy" "$data/$edited" || fail "$bank: the edited file changed"
            mv "$data/$edited" "$case/edited-moved" || exit 1
            [ ! -e "$fresh/$edited" ] || cp "$fresh/$edited" "$data/$edited" || exit 1
            diff -r "$fresh" "$data" >"$case/diff" 2>&1 || fail "$bank (edited): another file differs from a fresh install" "$case/diff"
        fi
    done
done
# The voiced bank's moved preset stays where it is while the user's scenes or favourites name its path
# (they keep absolute paths); the rest of the bank is updated as before.
moved="Presets/Ambient/Harmony Lead.zqpreset"
for list in scenes favourites; do
    case=$root/voiced-named-by-$list
    data=$case/data/Brastok/VandrelData
    mkdir -p "$data" "$case/config/Vandrel" "$case/config/Brastok/Vandrel" || exit 1
    cp -R "$banks/voiced/." "$data/" || exit 1
    case $list in
        scenes) printf '%s;5;' "$shown/$moved" >"$case/config/Vandrel/scenes.ini" ;;
        favourites) printf '<?xml version="1.0" encoding="UTF-8"?>\n<favtree gate="0" routing="0" doubler="0" pin="0"><favdata filename="%s"/></favtree>\n' \
                        "$shown/$moved" >"$case/config/Brastok/Vandrel/presets.ini" ;;
    esac
    cp "$data/$moved" "$case/named-copy" || exit 1
    install "$case"
    [ "$status" -eq 0 ] || fail "named by $list: exit status $status" "$case/out"
    grep -qx "kept (the bank has moved it to another folder, but a scene or favourite names this copy): $shown/$moved" "$case/out" \
        || fail "named by $list: the moved preset's old copy is not named as kept" "$case/out"
    ! grep -q "^removed" "$case/out" || fail "named by $list: a file was removed" "$case/out"
    cmp -s "$case/named-copy" "$data/$moved" || fail "named by $list: the old copy changed"
    rm "$data/$moved" || exit 1
    diff -r "$fresh" "$data" >"$case/diff" 2>&1 || fail "named by $list: another file differs from a fresh install" "$case/diff"
done
exit 0
