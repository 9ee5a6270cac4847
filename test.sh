#!/usr/bin/env bash
# Builds the tests with AddressSanitizer and UndefinedBehaviorSanitizer and runs them all. The VST3
# and LV2 bundles and the standalone application are built here too, sanitized, for the tests that drive
# them through real hosts and on the test display.
set -euo pipefail
source "$(dirname "$0")/scripts/env.sh"
cd "$VANDREL_ROOT"

scripts/deps.sh
source scripts/test-build.sh
cmake --build "$test_build" -j "$JOBS"
cd "$test_build"
# A fresh build has no timings of its own yet: take the known long tests' so that they start first.
costs="Testing/Temporary/CTestCostData.txt"
if [ ! -f "$costs" ] && [ -f "$VANDREL_ROOT/tests/long-tests.txt" ]; then
    mkdir -p Testing/Temporary
    { grep -v '^#' "$VANDREL_ROOT/tests/long-tests.txt" | awk '{print $1, 1, $2}'; echo ---; } > "$costs.new"
    mv "$costs.new" "$costs"
fi
status=0
ctest --output-on-failure -j "$JOBS" --timeout 600 "$@" || status=$?
# Failed tests' outputs come again last, where a log's tail shows them.
if [ "$status" -ne 0 ] && [ -f Testing/Temporary/LastTestsFailed.log ]; then
    cut -d: -f2- Testing/Temporary/LastTestsFailed.log | while IFS= read -r name; do
        echo "=== output of failed test $name (last 80 lines)"
        awk -v name="$name" '/ Testing: / { t = $0; sub(/^.* Testing: /, "", t); on = (t == name); next } /^<end of output>/ { on = 0 } on' \
            Testing/Temporary/LastTest.log | tail -n 80
    done
fi
exit "$status"
