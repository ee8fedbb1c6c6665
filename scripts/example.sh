#!/usr/bin/env bash
# Builds QEL and ZUVA (installing only what building needs) and runs QEL in batch mode on an
# example text, with the console as its output.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh build
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DQEL_TESTS=OFF >/dev/null
cmake --build build -j"$(nproc)" --target qel zuva
build/qel -b examples/macros.txt .
