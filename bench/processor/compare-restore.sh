#!/usr/bin/env bash
# Runs bench_restore of two builds in turn, ROUNDS times each (default 5, one restore per run), and prints
# the median restore time of each and the ratio baseline / new (above 1: the new build restores faster).
#   compare-restore.sh BASELINE_BENCH_RESTORE NEW_BENCH_RESTORE [ROUNDS]
set -euo pipefail
source "$(dirname "$0")/../support/two-builds.sh"
base="$1"; new="$2"; rounds="${3:-5}"
b=(); n=()
for ((i = 0; i < rounds; ++i)); do
    b+=("$("$base" --rounds 1 | sed -n 's/^restore-median //p')")
    n+=("$("$new" --rounds 1 | sed -n 's/^restore-median //p')")
done
mb=$(median "${b[@]}"); mn=$(median "${n[@]}")
echo "baseline runs (ms): ${b[*]}"
echo "new runs (ms):      ${n[*]}"
awk -v b="$mb" -v n="$mn" 'BEGIN { printf "restore until every slot plays: baseline %.0f ms, new %.0f ms, baseline / new %.2f\n", b, n, b / n }'
