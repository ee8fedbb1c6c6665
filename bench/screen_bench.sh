#!/usr/bin/env bash
# Screen front ends: key latency (headless and through a terminal), the terminal's and the
# window's redraw rate under constant change, and their CPU use while waiting for a key.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
bench_setup screen
cmake --build "$root/bench/out/build" -j8 --target screen_bench >/dev/null
bench="$root/bench/out/build/screen_bench"
"$bench"
if command -v xvfb-run >/dev/null; then
  # The window waits for a key; its CPU time over three seconds of waiting is read from /proc.
  xvfb-run -a -s '-screen 0 1280x1024x24' bash -c '
    "$0" window > window.log 2>&1 & p=$!
    for i in $(seq 100); do grep -q waiting window.log && break; sleep 0.1; done
    cpu() { awk "{print \$14 + \$15}" /proc/$p/stat; }
    a=$(cpu); sleep 3; b=$(cpu)
    kill $p; wait $p || true
    grep redraws window.log
    echo "screen_window_idle_cpu_percent $(awk "BEGIN {print ($b - $a) / $(getconf CLK_TCK) / 3 * 100}")"
  ' "$bench"
fi
