#!/bin/bash
# What the trace costs: the inputs of eval_macro.sh and eval_loop.sh run by an older qel
# (QEL_BASE, e.g. a build of the commit before the trace), by this qel with QEL_TRACE unset, and
# by this qel tracing to /dev/null. The runs take turns, so that a drift of the machine falls on
# all three alike; prints the medians and the ratios to the older build.
# Usage: QEL_BASE=path bench/eval_trace.sh [runs]   (QEL=path picks this qel; otherwise a release
# build is made)
set -e
source "$(dirname "$0")/eval_lib.sh"
runs=${1:-11}
qel=$(qel_binary)
base=${QEL_BASE:?set QEL_BASE to the qel to compare with}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkdir "$dir/macro" "$dir/loop"
macro_inputs "$dir/macro" 200000
loop_inputs "$dir/loop" 100000

# one_us BIN DIR [trace]: the wall time of one run in microseconds, with the memory size that
# eval_macro.sh and eval_loop.sh give.
one_us() {
  local s e m=()
  [[ "$2" == */macro ]] && m=(-m16M)
  s=$(date +%s%N)
  if [[ -n "${3:-}" ]]; then
    QEL_TRACE=/dev/null "$1" -b "${m[@]}" "$2/in.qel" "$2/out.qel" > /dev/null 2>&1
  else
    env -u QEL_TRACE "$1" -b "${m[@]}" "$2/in.qel" "$2/out.qel" > /dev/null 2>&1
  fi
  e=$(date +%s%N)
  echo $(((e - s) / 1000))
}

median() { sort -n | awk '{a[NR]=$1} END {m=(NR%2)?a[(NR+1)/2]:(a[NR/2]+a[NR/2+1])/2; printf "%.1f", m/1000}'; }

for work in macro loop; do
  b=() n=() t=()
  for ((i = 0; i < runs; i++)); do
    b+=($(one_us "$base" "$dir/$work"))
    n+=($(one_us "$qel" "$dir/$work"))
    t+=($(one_us "$qel" "$dir/$work" trace))
  done
  bm=$(printf '%s\n' "${b[@]}" | median)
  nm=$(printf '%s\n' "${n[@]}" | median)
  tm=$(printf '%s\n' "${t[@]}" | median)
  awk -v w="$work" -v b="$bm" -v n="$nm" -v t="$tm" -v r="$runs" 'BEGIN {
    printf "%-5s (%d runs each): base %.1f ms, trace off %.1f ms (%.3f), trace to /dev/null %.1f ms (%.2f)\n",
      w, r, b, n, n / b, t, t / b }'
done
