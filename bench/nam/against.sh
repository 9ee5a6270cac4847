#!/usr/bin/env bash
# Speed of this build's runtime against another build's (a worktree of an earlier commit), in one run:
#     bench/nam/against.sh OTHER/nam_bench THIS/nam_bench [ROUNDS] [FILTER]
# Runs the two nam_bench binaries in turn, ROUNDS times (default 3), and prints per benchmark each
# one's rtf_now (or ms_now for loads) and the ratio this / other (other / this for loads: above 1 is
# faster), the median over the rounds of the ratios of back-to-back runs.
set -euo pipefail
other="$1"
this="$2"
rounds="${3:-3}"
filter="${4:-.}" # an extended regular expression on the benchmark names
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# name,unit,value of the rtf_now or ms_now column of nam_bench's CSV output, for the benchmarks whose
# names match the filter (the loads in a run of their own: the CSV output wants one set of counters
# a run)
figures() {
    local names runs loads
    names="$("$1" --benchmark_list_tests | grep -E -- "$filter" || true)"
    runs="$( (grep -v '^load_speedup' <<< "$names" || true) | paste -sd'|')"
    loads="$( (grep '^load_speedup' <<< "$names" || true) | paste -sd'|')"
    for pass in "$runs" "$loads"; do
        [ -n "$pass" ] || continue
        "$1" --benchmark_format=csv --benchmark_filter="^($pass)$" 2>/dev/null | awk -F, '
            /^name,/ { for (i = 1; i <= NF; ++i) { if ($i ~ /rtf_now/) r = i; if ($i ~ /ms_now/) m = i }; next }
            /^"/ {
                gsub (/"/, "", $1)
                v = r ? $r : $m; unit = r ? "rtf" : "ms"; if (v == "" || v == 0) next
                print $1 "," unit "," v
            }'
    done
}

for ((i = 0; i < rounds; ++i)); do
    figures "$other" > "$work/other.$i"
    figures "$this" > "$work/this.$i"
done

for ((i = 0; i < rounds; ++i)); do
    join -t, <(sort "$work/other.$i") <(cut -d, -f1,3 "$work/this.$i" | sort) | awk -F, '{ r = $2 == "ms" ? $3 / $4 : $4 / $3; print $1 "," $2 "," $3 "," $4 "," r }'
done | sort -t, -k1,1 -k5,5g | awk -F, -v n="$rounds" '
    { key = $1; row[key, ++count[key]] = $0; if (! (key in seen)) { seen[key] = 1; order[++keys] = key } }
    END {
        printf "%-60s %5s %10s %10s %10s\n", "benchmark", "unit", "other", "this", "this/other"
        for (k = 1; k <= keys; ++k) {
            key = order[k]; split (row[key, int ((count[key] + 1) / 2)], f, ",")
            printf "%-60s %5s %10.2f %10.2f %10.3f\n", f[1], f[2], f[3], f[4], f[5]
        }
    }'
