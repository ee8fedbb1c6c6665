#!/usr/bin/env bash
# Builds QEL and runs every test: the release build (a second time with the VP compiling every
# block), then the address and undefined-behaviour sanitizer build of the same suite, the build
# without the window front end, and the fuzz targets.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh build test
jobs=$(nproc)
# The tests are asked for: scripts/example.sh may have left the build folder configured without.
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DQEL_TESTS=ON >/dev/null
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"
# The same suite once more with every block of VP code compiled at its first entry.
QEL_JIT=force ctest --test-dir build --output-on-failure -j"$jobs"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DQEL_SANITIZE=ON >/dev/null
cmake --build build-asan -j"$jobs"
ASAN_OPTIONS=detect_leaks=0 ctest --test-dir build-asan --output-on-failure -j"$jobs"
# Without SDL2: the programs, and the tests of choosing a window that is not built (the window
# tests themselves skip) and of the install.
cmake -S . -B build-nowin -DCMAKE_BUILD_TYPE=Release -DQEL_WINDOW=OFF >/dev/null
cmake --build build-nowin -j"$jobs" --target qel zuva platform_tests zuva_frontend_tests
ctest --test-dir build-nowin --output-on-failure -j"$jobs" -R 'WindowLoad|Window\.|WindowFrontEnd|install_into_prefix'
# The fuzz targets build with clang and each runs briefly on fresh input, so that they keep
# building and the readers they cover hold on whatever libFuzzer throws at them first.
cmake -S . -B build-fuzz -DQEL_FUZZ=ON -DQEL_TESTS=OFF -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz -j"$jobs"
fuzzed=0
for f in build-fuzz/fuzz/*_fuzz; do
  (cd build-fuzz && "../$f" -max_total_time="${FUZZ_SECONDS:-10}" -rss_limit_mb=4096 \
     -print_final_stats=0 >"$(basename "$f").log" 2>&1) ||
    { echo "fuzz target $f failed:"; tail -30 "build-fuzz/$(basename "$f").log"; exit 1; }
  fuzzed=$((fuzzed + 1))
done
echo "$fuzzed fuzz targets ran without a finding"
