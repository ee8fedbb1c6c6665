#!/bin/bash
# A counting loop of 100,000 steps: QEL's "??" loop (increment a value, compare it with "<")
# against GNU m4's forloop from its manual (100,000 define/incr steps). Prints medians and the ratio.
# Usage: bench/eval_loop.sh [runs]   (QEL=path picks the binary; otherwise a release build is made)
set -e
source "$(dirname "$0")/eval_lib.sh"
runs=${1:-7}
qel=$(qel_binary)
command -v m4 > /dev/null || { echo "m4 is not installed (scripts/deps.sh installs it)" >&2; exit 1; }
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
n=100000
loop_inputs "$dir" "$n"
"$qel" -b "$dir/in.qel" "$dir/out.qel" > /dev/null
[ "$(cat "$dir/out.qel")" = "$n" ] || { echo "qel counted to $(cat "$dir/out.qel"), not $n" >&2; exit 1; }
m4 "$dir/in.m4" > "$dir/out.m4" || { echo "m4 failed" >&2; exit 1; }
qel_ms=$(median_ms "$runs" "$qel" -b "$dir/in.qel" "$dir/out.qel")
m4_ms=$(median_ms "$runs" sh -c "m4 '$dir/in.m4' > '$dir/out.m4'")
awk -v q="$qel_ms" -v m="$m4_ms" -v n="$n" 'BEGIN {
  printf "%d loop steps: qel median %.1f ms, m4 median %.1f ms, qel/m4 %.2f\n", n, q, m, q / m }'
