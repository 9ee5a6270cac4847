#!/usr/bin/env bash
# Builds every fuzz target with clang (libFuzzer + ASan + UBSan) and runs each for a bounded time.
# usage: fuzz/run.sh [SECONDS_PER_TARGET]   (default 30)
set -euo pipefail
source "$(dirname "$0")/../scripts/env.sh"
cd "$VANDREL_ROOT"
seconds="${1:-30}"

build=build/fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANDREL_FUZZ=ON \
    -DVANDREL_BUILD_PLUGIN=OFF -DVANDREL_BUILD_TESTS=OFF -DVANDREL_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target fuzzers -j "$JOBS"

shared="$VANDREL_ROOT/../shared/data"
for target in $(cat "$build/fuzz/fuzzers.txt"); do
    corpus="$build/fuzz/corpus/$target"
    mkdir -p "$corpus"
    seeds=()
    [ -d "fuzz/seeds/$target" ] && seeds+=("fuzz/seeds/$target")
    if [ "$target" = nam_reader_fuzz ] && [ -d "$shared/nam" ]; then
        mkdir -p "$build/fuzz/seeds-nam"
        cp "$shared"/nam/*.nam "$build/fuzz/seeds-nam/" 2>/dev/null || true
        seeds+=("$build/fuzz/seeds-nam")
    fi
    echo "fuzzing $target for ${seconds}s"
    # Findings are written into the build folder, never into the checkout.
    ASAN_OPTIONS=detect_leaks=1 "$build/fuzz/$target" -max_total_time="$seconds" -max_len=262144 \
        -timeout=20 -rss_limit_mb=4096 -print_final_stats=0 -artifact_prefix="$build/fuzz/" "$corpus" "${seeds[@]}" >"$build/fuzz/$target.log" 2>&1 \
        || { tail -40 "$build/fuzz/$target.log"; echo "fuzz target $target failed" >&2; exit 1; }
    grep -E "^Done|#[0-9]+.*DONE" "$build/fuzz/$target.log" | tail -1 || true
done
echo "fuzzing: all targets clean"
