#!/usr/bin/env bash
# zuva 1 4 0 (800 x 600, 24-bit colour through banked VBE windows) on the headless front end,
# every screen with a scripted key at each prompt: the three test screens, the 32 colour ramps
# (2 million PutPixel calls) and the exit prompt. Target: under 1 second. Prints the median of
# 11 runs without screen dumps and with a dump at every prompt, taken side by side.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
bench_setup zuva
cmake --build "$root/bench/out/build" -j8 --target zuva >/dev/null
zuva="$root/bench/out/build/zuva"
printf '%*s' 35 '' > keys  # three screens and 32 ramps
printf 'q' >> keys         # the exit prompt

# Wall time of one run in milliseconds; with a second argument the dumps go to that folder.
run_ms() {
  local t0 t1
  rm -rf shots
  t0=$(date +%s%N)
  QEL_SCREEN=headless QEL_KEYS=keys QEL_SHOTS="${1:-}" "$zuva" 1 4 0 >/dev/null
  t1=$(date +%s%N)
  echo $(((t1 - t0) / 1000000))
}
median() { sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }

plain=() dumps=()
for i in $(seq 11); do
  plain+=("$(run_ms)")
  dumps+=("$(run_ms shots)")
done
p=$(printf '%s\n' "${plain[@]}" | median)
d=$(printf '%s\n' "${dumps[@]}" | median)
echo "zuva_1_4_0_all_screens_ms $p (target < 1000)"
echo "zuva_1_4_0_all_screens_with_37_dumps_ms $d"
awk -v p="$p" -v d="$d" 'BEGIN {printf "zuva_dumps_cost_ratio %.2f\n", (p ? d / p : 0)}'
