#!/usr/bin/env bash
# Console output on the simulated screen (headless front end): builds the runtime library in
# Release and bench/con_bench.cpp against it, then runs it. Targets: 20 MiB/s in the text mode,
# 5 MiB/s in an 8-bit graphics mode with text scroll.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/bench/out/build"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DQEL_TESTS=OFF >/dev/null
cmake --build "$build" -j8 --target qelcon qelrt >/dev/null
mkdir -p "$root/bench/out/con"
g++ -std=c++20 -O2 -I"$root" "$root/bench/con_bench.cpp" "$build/libqelcon.a" "$build/libqelrt.a" \
  -lpng -lz -lm -ldl -o "$root/bench/out/con/con_bench"
"$root/bench/out/con/con_bench"
