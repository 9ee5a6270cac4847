# Sourced by the scripts that compare two builds' benchmarks in one run (bench/processor/compare-restore.sh,
# bench/editor/compare-editor-open.sh).

# The median of the numbers given.
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# build_bench TREE BUILD_DIR TARGET: configures TREE's Release build with benchmarks (no tests, no plug-in)
# in BUILD_DIR (again each time: a benchmark folder copied in is found) and builds TARGET there (JOBS at a
# time, default 2); prints the program's path.
build_bench() {
    local tree="$1" build="$2" target="$3"
    (
        cd "$tree"
        source scripts/env.sh
        cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
            -DVANDREL_BUILD_TESTS=OFF -DVANDREL_BUILD_BENCH=ON -DVANDREL_BUILD_PLUGIN=OFF > /dev/null
        ninja -C "$build" -j "${JOBS:-2}" "$target" >&2
    )
    find "$build/bench" -type f -name "$target" -perm -u+x | head -n 1
}

# build_bench_at COMMIT TARGET FOLDER...: the tree of COMMIT (of this checkout's history) exported into
# build/against/COMMIT/src, with this tree's FOLDERs (the benchmark's own sources, which an earlier
# commit may lack) copied over it, and TARGET built there; prints the program's path.
build_bench_at() {
    local commit="$1" target="$2"
    shift 2
    local root here
    here="$(git rev-parse --show-toplevel)"
    root="$here/build/against/$commit"
    if [ ! -f "$root/src/CMakeLists.txt" ]; then
        mkdir -p "$root/src"
        git -C "$here" archive "$commit" | tar -x -C "$root/src"
    fi
    for folder in "$@"; do
        mkdir -p "$root/src/$folder"
        cp -R "$here/$folder/." "$root/src/$folder/"
    done
    build_bench "$root/src" "$root/build" "$target"
}
