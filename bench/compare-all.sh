#!/usr/bin/env bash
# Every benchmark of two builds side by side, in one run:
#   bench/compare-all.sh BASE_BUILD_DIR NEW_BUILD_DIR [ROUNDS] [FILTER]
# BASE_BUILD_DIR and NEW_BUILD_DIR are Release builds configured with -DVANDREL_BUILD_BENCH=ON whose
# `benchmarks` target is built (bench/support/two-builds.sh's build_bench makes one; configure both with
# the same -DVANDREL_SHARED_DATA_DIR so that the neural-model benchmarks find their files). Each Google
# Benchmark program found in both builds runs ROUNDS times (default 3) per build, the two builds' copies
# back to back and taking turns at going first, so that a loaded machine slows both alike. FILTER, an
# extended regular expression on "PROGRAM/BENCHMARK", runs only the benchmarks it matches (to run again
# the rows flagged by an earlier run). MIN_TIME (seconds, default 0.2) is each benchmark's minimum time.
#
# Per benchmark and figure, the least cost over the rounds in each build, new / base of those (above 1: the
# new build is slower) and, as "pairs", the median over the rounds of new / base of the back-to-back runs.
# Rows whose new / base is above 1.05 end in "SLOWER" and are listed again at the end. The figures:
#   cpu          CPU time per iteration (ns)
#   rtf_*, realtime_factor_*   a program's own real-time factor of one contender, as seconds of CPU per
#                second of audio (its inverse)
#   *_ns*, *_ms, ms_*  a program's own time of one contender
# Left out: the counters that restate the CPU time (rtf, realtime, realtime_factor, items_per_second),
# ratios between contenders, and the figures of frozen or outside contenders (before, uniform, juce).
# Not run: bench_peer_guitarix and bench_hosted_peer (they need Guitarix's LV2 plug-ins, and the latter
# the plug-in's bundles), bench_editor_open (a display; compare-editor-open.sh), bench_restore (a program
# of its own format; processor/compare-restore.sh).
set -euo pipefail
base="$(cd "$1" && pwd)"
new="$(cd "$2" && pwd)"
rounds="${3:-3}"
filter="${4:-.}"
min_time="${MIN_TIME:-0.2}"
skipped=" bench_peer_guitarix bench_hosted_peer bench_editor_open bench_restore "

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# The benchmarks that make rigs or read settings see folders of their own, never the user's.
export XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config"
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME"

# The programs of both builds, as paths under bench/.
programs() { (cd "$1/bench" && find . -type f -perm -u+x -not -path '*/CMakeFiles/*' | sed 's|^\./||' | sort); }
# A regular expression that matches exactly the text given (benchmark names hold '/', ':', '.', '<', ...).
quote() { sed 's/[][\.*^$()+?{}|]/\\&/g'; }

# PROGRAM BENCHMARK METRIC COST lines from one run's JSON (Google Benchmark writes one key a line).
figures() {
    awk -v program="$2" '
        function flush() {
            if (name != "" && type == "iteration" && ! failed) {
                scale = unit == "ms" ? 1e6 : unit == "us" ? 1e3 : unit == "s" ? 1e9 : 1
                print program "\t" name "\tcpu\t" cpu * scale
                for (k in counter) {
                    v = counter[k]
                    if (k ~ /^(rtf|realtime_factor)_/ && v > 0) print program "\t" name "\t" k "\t" 1 / v
                    else if (k ~ /_ns|_ms$|^ms_/) print program "\t" name "\t" k "\t" v
                }
            }
            name = ""; type = ""; failed = 0; delete counter
        }
        /^  "benchmarks": \[/ { inside = 1; next }
        ! inside { next }
        /^    \{/ { flush(); next }
        /^    \}/ { flush(); next }
        {
            line = $0; sub (/,$/, "", line)
            if (! match (line, /^ *"[^"]*": /)) next
            key = substr (line, 1, RLENGTH); gsub (/^ *"|": $/, "", key)
            value = substr (line, RLENGTH + 1); gsub (/^"|"$/, "", value)
            if (key == "name") name = value
            else if (key == "run_type") type = value
            else if (key == "error_occurred") failed = value == "true"
            else if (key == "cpu_time") cpu = value
            else if (key == "time_unit") unit = value
            else if (key ~ /^(rtf|realtime_factor)_|_ns|_ms$|^ms_/ && key !~ /before|uniform|juce|_over_|_vs_/) counter[key] = value
        }' "$1"
}

# The table of what has run: the least cost of each figure per build and new / base of those; beside it the
# median over the rounds of new / base of the two back-to-back runs.
report() {
    awk -F'\t' '
        {
            key = $3 "/" $4 "\t" $5; keys[key] = 1
            if (! ((key, $1) in least) || $6 < least[key, $1]) least[key, $1] = $6
            cost[key, $1, $2] = $6
        }
        END {
            for (key in keys) {
                if (! ((key, "base") in least && (key, "new") in least && least[key, "base"] > 0)) continue
                n = 0
                for (i = 0; (key, "base", i) in cost || (key, "new", i) in cost; ++i)
                    if ((key, "base", i) in cost && (key, "new", i) in cost && cost[key, "base", i] > 0)
                        r[++n] = cost[key, "new", i] / cost[key, "base", i]
                for (a = 2; a <= n; ++a) for (b = a; b > 1 && r[b - 1] > r[b]; --b) { t = r[b]; r[b] = r[b - 1]; r[b - 1] = t }
                print key "\t" least[key, "base"] "\t" least[key, "new"] "\t" least[key, "new"] / least[key, "base"] "\t" r[int ((n + 1) / 2)]
            }
        }' "$work/rows" | sort > "$work/table"

    printf '%-72s %-22s %11s %11s %8s %8s\n' "benchmark" "figure" "base" "new" "new/base" "pairs"
    awk -F'\t' '{ printf "%-72s %-22s %11.5g %11.5g %8.3f %8.3f%s\n", $1, $2, $3, $4, $5, $6, ($5 > 1.05 ? "  SLOWER" : "") }' "$work/table"
    slower="$(awk -F'\t' '$5 > 1.05' "$work/table" | wc -l)"
    echo "$(wc -l < "$work/table") figures, $slower more than 5% slower (load average $(cut -d' ' -f1-3 /proc/loadavg))"
    if [ "$slower" -gt 0 ]; then
        echo "more than 5% slower:"
        awk -F'\t' '$5 > 1.05 { printf "  %s [%s] %.3f\n", $1, $2, $5 }' "$work/table"
        # To run those again alone: the FILTER argument.
        echo "again alone: $0 $base $new $rounds '^($(awk -F'\t' '$5 > 1.05 { print $1 }' "$work/table" | sort -u | quote | paste -sd'|'))\$'"
    fi
}
# Stopped early (Ctrl-C, kill), the table of the rows measured so far.
trap 'report; exit 130' INT TERM

: > "$work/rows"
for program in $(comm -12 <(programs "$base") <(programs "$new")); do
    name="$(basename "$program")"
    if [[ "$skipped" == *" $name "* ]]; then
        echo "not run: $name" >&2
        continue
    fi
    names="$("$base/bench/$program" --benchmark_list_tests 2>/dev/null | awk -v p="$name" -v f="$filter" '(p "/" $0) ~ f')" || true
    [ -n "$names" ] || continue
    pattern="^($(quote <<< "$names" | paste -sd'|'))\$"
    echo "$name: $(wc -l <<< "$names") benchmarks, $rounds rounds" >&2
    for ((i = 0; i < rounds; ++i)); do
        order=(base new)
        (( i % 2 == 0 )) || order=(new base)
        for side in "${order[@]}"; do
            dir="$base"; [ "$side" = new ] && dir="$new"
            out="$work/$name.$side.$i.json"
            if ! "$dir/bench/$program" --benchmark_format=json --benchmark_min_time="$min_time" \
                    --benchmark_filter="$pattern" > "$out" 2> "$work/stderr"; then
                echo "$name ($side) failed: $(tail -n 3 "$work/stderr")" >&2
            fi
            figures "$out" "$name" | sed "s/^/$side\t$i\t/" >> "$work/rows"
        done
    done
done

report
