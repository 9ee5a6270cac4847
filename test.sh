#!/usr/bin/env bash
# Builds the tests with AddressSanitizer and UndefinedBehaviorSanitizer and runs them all.
set -euo pipefail
source "$(dirname "$0")/scripts/env.sh"
cd "$VANDREL_ROOT"

scripts/deps.sh

build=build/test
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" -DCMAKE_C_FLAGS_DEBUG="-g -O1" -DVANDREL_SANITIZE=ON \
      -DVANDREL_BUILD_PLUGIN=OFF -DVANDREL_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "$JOBS"
cd "$build"
ctest --output-on-failure -j "$JOBS" --timeout 600 "$@"
