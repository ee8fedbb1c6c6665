#!/usr/bin/env bash
# Start-up: `qel -b` on a 3-byte text against m4 on a 3-byte file, whole processes, taken in
# turn (qel, m4, qel, m4, ...) so that a drift of the machine's speed hits both alike. Each
# sample is a batch of runs timed with bash's own clock; the figures are the medians of the
# samples, in milliseconds a run, and the median of the ratios pair by pair. Target: qel at
# most 1.3 times m4. Also: the same run writing an output file (temporary file put in place),
# and the shared libraries each program loads at start.
# Usage: bench/startup_bench.sh [samples [runs-per-sample]]   (QEL=path picks the binary)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
command -v m4 >/dev/null || { echo "m4 is not installed (scripts/deps.sh bench installs it)" >&2; exit 1; }
bench_setup startup
samples=${1:-21} runs=${2:-50}
printf 'abc' > in.txt
printf 'abc' > in.m4

# Milliseconds a run of the command, over a batch of runs.
batch_ms() {
  local t0=$EPOCHREALTIME i
  for ((i = 0; i < runs; i++)); do "$@" >/dev/null; done
  awk -v a="$t0" -v b="$EPOCHREALTIME" -v n="$runs" 'BEGIN {printf "%.4f\n", (b - a) * 1000 / n}'
}
median() { sort -g | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }

"$QEL" -b in.txt . | tail -c 3 | cmp -s - in.txt || { echo "qel does not copy the text" >&2; exit 1; }
qel=() m4s=() file=() ratio=() fratio=()
for ((s = 0; s < samples; s++)); do
  q=$(batch_ms "$QEL" -b in.txt .)
  m=$(batch_ms m4 in.m4)
  f=$(batch_ms "$QEL" -b in.txt out.txt)
  qel+=("$q") m4s+=("$m") file+=("$f")
  ratio+=("$(awk -v q="$q" -v m="$m" 'BEGIN {printf "%.4f\n", q / m}')")
  fratio+=("$(awk -v q="$f" -v m="$m" 'BEGIN {printf "%.4f\n", q / m}')")
done
libs() { ldd "$1" | grep -c '=>'; }
echo "startup_qel_b_3_bytes_to_console_ms $(printf '%s\n' "${qel[@]}" | median)"
echo "startup_m4_3_bytes_ms $(printf '%s\n' "${m4s[@]}" | median)"
echo "startup_qel_over_m4 $(printf '%s\n' "${ratio[@]}" | median) (target <= 1.3)"
echo "startup_qel_b_3_bytes_to_file_ms $(printf '%s\n' "${file[@]}" | median)"
echo "startup_qel_to_file_over_m4 $(printf '%s\n' "${fratio[@]}" | median)"
echo "startup_shared_libraries qel $(libs "$QEL"), m4 $(libs "$(command -v m4)")"
