#!/usr/bin/env bash
# Screen front ends: key latency (headless and through a terminal), the terminal's redraw rate
# under constant change, and its CPU use while waiting for a key.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
bench_setup screen
cmake --build "$root/bench/out/build" -j8 --target screen_bench >/dev/null
"$root/bench/out/build/screen_bench"
