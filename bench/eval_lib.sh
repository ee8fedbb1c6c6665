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

qel_binary() {
  local root
  root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
  if [ -n "$QEL" ]; then echo "$QEL"; return; fi
  if [ ! -x "$root/build-bench/qel" ]; then
    cmake -S "$root" -B "$root/build-bench" -DCMAKE_BUILD_TYPE=Release -DQEL_TESTS=OFF > /dev/null
    cmake --build "$root/build-bench" -j8 --target qel > /dev/null
  fi
  echo "$root/build-bench/qel"
}
