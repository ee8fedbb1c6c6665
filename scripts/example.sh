#!/usr/bin/env bash
# Builds QEL and runs it in batch mode on an example text, with the console as its output.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)" --target qel
build/qel -b examples/macros.txt .
