#!/bin/sh
# usage: snapshot-writer.sh WRITER OUT
set -eu
writer="$1" out="$2"
rm -f "$out"

expect_exit() { # CODE MESSAGE-PATTERN ARGS...
    code="$1" pattern="$2"; shift 2
    rc=0
    message=$("$writer" "$@" 2>&1) || rc=$?
    [ "$rc" -eq "$code" ] || { echo "exit $rc, not $code: $*"; exit 1; }
    echo "$message" | grep -q "$pattern" || { echo "unexpected message: $message"; exit 1; }
}

expect_exit 2 '^usage: vandrel-snapshot-writer'
expect_exit 2 '^usage: vandrel-snapshot-writer' "$out" --unknown 1
expect_exit 1 '^vandrel-snapshot-writer: the rate is not' "$out" --rate 44.1
expect_exit 1 '^vandrel-snapshot-writer: cannot read /nonexistent' "$out" --input /nonexistent
expect_exit 1 'more than the 10 asked for' "$out" --size 10
[ ! -e "$out" ] || { echo "a refused run wrote $out"; exit 1; }

"$writer" "$out" --info name=Test --setting maxGain=18 --size 4096
[ "$(wc -c < "$out")" -eq 4096 ] || { echo "not padded to 4096 bytes"; exit 1; }

# A refused run keeps the earlier output.
expect_exit 1 'more than the 10 asked for' "$out" --size 10
[ "$(wc -c < "$out")" -eq 4096 ] || { echo "the earlier output was lost"; exit 1; }
