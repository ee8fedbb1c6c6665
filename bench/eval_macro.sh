#!/bin/bash
# Macro expansion against GNU m4 on the same 200,000 expansions of a two-argument macro.
# Usage: bench/eval_macro.sh [runs]   (QEL=path picks the binary; otherwise a release build is made)
set -e
source "$(dirname "$0")/eval_lib.sh"
runs=${1:-7}
qel=$(qel_binary)
command -v m4 > /dev/null || { echo "m4 is not installed (scripts/deps.sh installs it)" >&2; exit 1; }
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
n=200000
macro_inputs "$dir" "$n"
qel_ms=$(median_ms "$runs" "$qel" -b -m16M "$dir/in.qel" "$dir/out.qel")
m4_ms=$(median_ms "$runs" sh -c "m4 '$dir/in.m4' > '$dir/out.m4'")
"$qel" -b -m16M "$dir/in.qel" "$dir/out.qel" > /dev/null
m4 "$dir/in.m4" > "$dir/out.m4"
cmp -s <(tail -n +2 "$dir/out.qel") <(tail -n +1 "$dir/out.m4") || cmp -s "$dir/out.qel" "$dir/out.m4" ||
  { echo "qel and m4 outputs differ" >&2; exit 1; }
awk -v q="$qel_ms" -v m="$m4_ms" -v n="$n" 'BEGIN {
  printf "%d expansions: qel median %.1f ms, m4 median %.1f ms, qel/m4 %.2f\n", n, q, m, q / m }'
