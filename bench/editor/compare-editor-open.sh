#!/usr/bin/env bash
# The message thread's CPU time of the first and of a later editor open, this tree's build against a base
# commit's, in one run:
#   bench/editor/compare-editor-open.sh [BASE_COMMIT] [ROUNDS] [PACK]
# Builds bench_editor_open of this tree (build/bench) and of BASE_COMMIT (default e239634: its tree in
# build/against/BASE_COMMIT, with this folder copied in), then runs the two in turn ROUNDS times (default 5,
# one process a run, as a process opens its first editor once), under xvfb-run when there is no display,
# with the graphics pack PACK (default: the one installed in the user's shared data folder). Prints each
# run's figures, the medians and base / this (above 1: this build opens with less CPU).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/../support/two-builds.sh"
base_commit="${1:-e239634}"
rounds="${2:-5}"
pack="${3:-${XDG_DATA_HOME:-$HOME/.local/share}/Brastok/VandrelData/newgfx.dat}"
root="$(git -C "$here" rev-parse --show-toplevel)"

this="$(build_bench "$root" "$root/build/bench" bench_editor_open)"
base="$(build_bench_at "$base_commit" bench_editor_open bench/editor)"

display=()
[ -n "${DISPLAY:-}" ] || display=(xvfb-run -a -s "-screen 0 1920x1200x24")

# "first later" in ms of the message thread's CPU, from one run of the program given.
figures() {
    "${display[@]}" "$1" --pack "$pack" --benchmark_format=csv 2>/dev/null | awk -F, '
        /^"editor_open\/first/ { first = $3 }
        /^"editor_open\/later/ { later = $3 }
        END { if (first == "" || later == "") exit 1; print first, later }'
}

bf=(); bl=(); tf=(); tl=()
for ((i = 0; i < rounds; ++i)); do
    read -r f l < <(figures "$base"); bf+=("$f"); bl+=("$l")
    read -r f l < <(figures "$this"); tf+=("$f"); tl+=("$l")
done
echo "base $base_commit first (ms): ${bf[*]}"
echo "this first (ms):          ${tf[*]}"
echo "base $base_commit later (ms): ${bl[*]}"
echo "this later (ms):          ${tl[*]}"
for kind in first later; do
    if [ "$kind" = first ]; then b=$(median "${bf[@]}"); t=$(median "${tf[@]}"); else b=$(median "${bl[@]}"); t=$(median "${tl[@]}"); fi
    awk -v k="$kind" -v b="$b" -v t="$t" -v c="$base_commit" \
        'BEGIN { printf "%s editor open, message-thread CPU: %s %.1f ms, this %.1f ms, base / this %.2f\n", k, c, b, t, b / t }'
done
