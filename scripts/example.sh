#!/usr/bin/env bash
# Builds QEL and runs it in batch mode on an example: a small file listed as hexadecimal numbers.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)" --target qel
build/qel -b -str examples/hello.txt /tmp/hello.lst
cat /tmp/hello.lst
