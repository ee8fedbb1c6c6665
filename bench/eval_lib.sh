# Shared by the evaluator benchmarks: timing of a command as the median of several runs.
# Usage: source bench/eval_lib.sh; median_ms RUNS command args...
median_ms() {
  local runs=$1
  shift
  local t=()
  for ((i = 0; i < runs; i++)); do
    local s e
    s=$(date +%s%N)
    "$@" > /dev/null 2>&1
    e=$(date +%s%N)
    t+=($(((e - s) / 1000)))
  done
  printf '%s\n' "${t[@]}" | sort -n | awk '{a[NR]=$1} END {m=(NR%2)?a[(NR+1)/2]:(a[NR/2]+a[NR/2+1])/2; printf "%.2f\n", m/1000}'
}

source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

qel_binary() { bench_qel; }
