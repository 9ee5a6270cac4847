#!/usr/bin/env bash
# Builds the tests with AddressSanitizer and UndefinedBehaviorSanitizer and runs them all. The VST3
# and LV2 bundles are built here too, sanitized, for the tests that drive them through real hosts.
set -euo pipefail
source "$(dirname "$0")/scripts/env.sh"
cd "$VANDREL_ROOT"

scripts/deps.sh
source scripts/test-build.sh
cmake --build "$test_build" -j "$JOBS"
cd "$test_build"
ctest --output-on-failure -j "$JOBS" --timeout 600 "$@"
