#!/bin/sh
# Runs the GUI tests on X servers kept for the whole ctest run instead of one new server per test.
#   with-display.sh DIR TEST [ARGS...]   runs TEST on a server of its own for as long as it runs
#   with-display.sh DIR --stop           stops the servers started in DIR
# Each server serves one test at a time (tests move the pointer), held by a lock on its slot; a slot
# starts its server on first use. Listing tests (build-time discovery) gets a server of its own.
set -eu
dir="$1"
shift

stop_all() {
    for pid_file in "$dir"/slot*.pid; do
        [ -f "$pid_file" ] || continue
        kill "$(cat "$pid_file")" 2>/dev/null || true
        rm -f "$pid_file"
    done
    rm -f "$dir"/slot*.display
}

if [ "$1" = "--stop" ]; then
    stop_all
    exit 0
fi

for arg in "$@"; do
    case "$arg" in --gtest_list_tests*) exec xvfb-run -a "$@" ;; esac
done

mkdir -p "$dir"
slot=0
while :; do
    exec 9>"$dir/slot$slot.lock"
    flock -n 9 && break
    exec 9>&-
    slot=$((slot + 1))
done

# The lock stays held by the test (it inherits descriptor 9); the server must not inherit it.
display_file="$dir/slot$slot.display"
pid_file="$dir/slot$slot.pid"
if [ ! -s "$display_file" ] || [ ! -f "$pid_file" ] || ! kill -0 "$(cat "$pid_file")" 2>/dev/null; then
    rm -f "$display_file"
    # xvfb-run picks a free display and writes its cookie; the shell it runs reports the display and
    # waits until --stop (or a day at most, should the run be interrupted).
    # Stopping that shell's sleep ends xvfb-run, which then stops its server.
    rm -f "$pid_file"
    xvfb-run -a -f "$dir/slot$slot.auth" sh -c 'echo $$ > "$2" && echo "$DISPLAY" > "$1.new" && mv "$1.new" "$1" && exec sleep 86400' \
        _ "$display_file" "$pid_file" 9>&- </dev/null >"$dir/slot$slot.log" 2>&1 &
    server=$!
    tries=0
    until [ -s "$display_file" ]; do
        tries=$((tries + 1))
        if [ "$tries" -gt 300 ] || ! kill -0 "$server" 2>/dev/null; then
            echo "with-display.sh: no X server started (see $dir/slot$slot.log)" >&2
            exit 1
        fi
        sleep 0.1
    done
fi

DISPLAY="$(cat "$display_file")" XAUTHORITY="$dir/slot$slot.auth" exec "$@"
