#!/usr/bin/env bash
# Builds every fuzz target (in the sanitizer test build, see scripts/test-build.sh) and fuzzes them.
# usage: fuzz/run.sh [SECONDS]   the whole budget (default 300), divided evenly among the targets
# (at least 30 s each); targets run side by side, as many at once as there are cores.
set -euo pipefail
source "$(dirname "$0")/../scripts/env.sh"
cd "$VANDREL_ROOT"
budget="${1:-300}"

scripts/deps.sh
source scripts/test-build.sh
cmake --build "$test_build" --target fuzzers -j "$JOBS"

out="$test_build/fuzz"
targets=($(cat "$out/fuzzers.txt"))
seconds=$(( budget / ${#targets[@]} ))
[ "$seconds" -ge 30 ] || seconds=30
echo "fuzzing ${#targets[@]} targets, ${seconds}s each, $JOBS at once"

shared="$VANDREL_ROOT/../shared/data"
fuzz_one() {
    local target="$1" corpus="$out/corpus/$1"
    mkdir -p "$corpus"
    local seeds=()
    [ -d "fuzz/seeds/$target" ] && seeds+=("fuzz/seeds/$target")
    if [ "$target" = nam_reader_fuzz ] && [ -d "$shared/nam" ]; then
        mkdir -p "$out/seeds-nam"
        cp "$shared"/nam/*.nam "$out/seeds-nam/" 2>/dev/null || true
        seeds+=("$out/seeds-nam")
    fi
    # Findings are written into the build folder, never into the checkout.
    if ASAN_OPTIONS=detect_leaks=1 "$out/$target" -max_total_time="$seconds" -max_len=262144 \
        -timeout=20 -rss_limit_mb=4096 -print_final_stats=0 -artifact_prefix="$out/$target-" \
        "$corpus" "${seeds[@]}" >"$out/$target.log" 2>&1; then
        echo "$target: $(grep -E "^Done|#[0-9]+.*DONE" "$out/$target.log" | tail -1)"
    else
        tail -40 "$out/$target.log"
        echo "fuzz target $target failed (log: $out/$target.log)" >&2
        return 1
    fi
}

pids=() names=() failed=0
for target in "${targets[@]}"; do
    while [ "$(jobs -rp | wc -l)" -ge "$JOBS" ]; do sleep 1; done
    fuzz_one "$target" &
    pids+=($!) names+=("$target")
done
for i in "${!pids[@]}"; do
    wait "${pids[$i]}" || failed=1
done
[ "$failed" -eq 0 ] || { echo "fuzzing: a target failed" >&2; exit 1; }
echo "fuzzing: all targets clean"
