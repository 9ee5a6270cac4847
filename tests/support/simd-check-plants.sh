#!/usr/bin/env bash
# usage: simd-check-plants.sh CHECKER WORK_DIR
# Plants vector code outside the vector layer in a fresh tree under WORK_DIR and asks scripts/simd-check
# (CHECKER) about it: it must fail and name the file and line of each plant (an intrinsic, an intrinsic type, a
# CPU check, a compiler vector type, an x86 built-in, targets written by hand as an attribute and as a pragma),
# and name neither the layer's own (dsp/simd) nor a call or variable that merely is called target.
set -euo pipefail
checker="$1"
d="$2/simd-check-plant"
rm -rf "$d"
mkdir -p "$d/dsp/simd" "$d/gear" "$d/players/nam" "$d/tools"

printf '#include <cmath>\nfloat f() { return _mm_cvtss_f32 (_mm_set1_ps (1.0f)); }\n' > "$d/gear/Planted.cpp"
printf '// kernels\n\nusing V = __m512;\n' > "$d/players/nam/planted.inc"
printf 'bool wide() { return __builtin_cpu_supports (kind); }\n' > "$d/players/nam/check.cpp"
printf 'typedef float Four __attribute__ ((vector_size (16)));\n' > "$d/dsp/Lanes.cpp"
printf '// sums\nFour sum (Four a, Four b) { return __builtin_ia32_addps (a, b); }\n' > "$d/gear/Builtin.h"
printf '[[gnu::target ("avx2,fma")]] void wide();\n__attribute__ ((always_inline, target ("avx2"))) void wider();\n#pragma GCC target ("avx2")\n' \
    > "$d/tools/Target.cpp"
printf '#include <immintrin.h>\n#define WIDE [[gnu::target ("avx2,fma")]]\ntypedef float Four __attribute__ ((vector_size (16)));\n' \
    > "$d/dsp/simd/Fine.h"
printf 'void save (const juce::File& target);\nauto copy = target (1);\njuce::File target ("out.wav");\n' > "$d/players/Fine.cpp"

if bash "$checker" "$d" > "$d/out.txt" 2>&1; then
    echo "simd-check passed a tree with plants" >&2
    exit 1
fi
for expected in gear/Planted.cpp:2 players/nam/planted.inc:3 players/nam/check.cpp:1 dsp/Lanes.cpp:1 gear/Builtin.h:2 \
                tools/Target.cpp:1 tools/Target.cpp:2 tools/Target.cpp:3; do
    grep -q "^$expected: " "$d/out.txt" || { echo "simd-check did not name $expected" >&2; cat "$d/out.txt" >&2; exit 1; }
done
if grep -q Fine "$d/out.txt"; then
    echo "simd-check named a file it should pass" >&2
    cat "$d/out.txt" >&2
    exit 1
fi
