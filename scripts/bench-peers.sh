#!/usr/bin/env bash
# Installs what the peer benchmark (bench/peer, bench_peer_guitarix) measures against, Debian's Guitarix LV2
# plug-ins, beside the build's packages. Only for benchmarks: the build, the tests and CI do not need it.
# Safe to run again.
set -euo pipefail
exec "$(dirname "$0")/deps.sh" guitarix-lv2
