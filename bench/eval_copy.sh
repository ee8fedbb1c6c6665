#!/bin/bash
# Copy throughput of the evaluator on a text without commands (100 MiB), end to end.
# Usage: bench/eval_copy.sh [runs]   (QEL=path picks the binary; otherwise a release build is made)
set -e
source "$(dirname "$0")/eval_lib.sh"
runs=${1:-5}
qel=$(qel_binary)
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
head -c $((100 << 20)) /dev/zero | tr '\0' 'a' | fold -w 79 > "$dir/in.txt"
bytes=$(stat -c %s "$dir/in.txt")
ms=$(median_ms "$runs" "$qel" -b -m200M "$dir/in.txt" "$dir/out.txt")
cmp -s "$dir/in.txt" "$dir/out.txt" || { echo "output differs from input" >&2; exit 1; }
cat_ms=$(median_ms "$runs" sh -c "cat '$dir/in.txt' > '$dir/cat.txt'")
awk -v b="$bytes" -v q="$ms" -v c="$cat_ms" 'BEGIN {
  printf "copy %d bytes: qel median %.1f ms = %.0f MiB/s; cat %.1f ms; qel/cat %.2f\n",
         b, q, b / 1048576 / (q / 1000), c, q / c }'
