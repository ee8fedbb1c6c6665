#!/usr/bin/env bash
# Times the VP's floating-point instructions against Lua on the same loop in doubles: a double
# counter counted down to 0 and acc = (acc + 3) / 2 on every turn (12 VP instructions a turn, five
# of them floating-point), and prints medians, time per turn and per VP instruction, and the
# ratio. Needs lua5.4.
#   bench/fpu_bench.sh              builds a Release qel in bench/out/build first
#   QEL=/path/to/qel RUNS=11 N=50000000 bench/fpu_bench.sh
set -euo pipefail

source "$(dirname "$0")/lib.sh"
bench_setup fpu
runs=${RUNS:-11}
n=${N:-50000000}

# acc = pi and the counter as a double below the loop; the loop tests a copy of the counter
# (loaded from its own stack address) with ".?:" and jumps back 18 bytes from its "$>" 01. The
# program stops on "\" FF so that the report shows Clk, from which the instruction count is
# checked.
fpu_program() {
  local c=$1
  printf '.PI  00\r\n#4   %02X\r\n#1   %02X\r\n#1   %02X\r\n#1   %02X\r\n#>.  00\r\n' \
    $(((c >> 24) & 255)) $(((c >> 16) & 255)) $(((c >> 8) & 255)) $((c & 255))
  printf '.-   01\r\n<>   08\r\n.+   03\r\n./   02\r\n<>   08\r\n'
  printf '$>   02\r\n+    04\r\n#@   08\r\n.?:  00\r\n$>   01\r\n-    12\r\n?@   00\r\n\\    FF\r\n'
}
fpu_program "$n" > fpu.asm
fpu_program 1 > fpu1.asm
"$QEL" -b -asm fpu.asm fpu.bin >/dev/null
"$QEL" -b -asm fpu1.asm fpu1.bin >/dev/null
clk=$("$QEL" -b -run fpu.bin | sed -n 's/.*Clk=\([0-9A-F]*\).*/\1/p')
want=$(printf '%08X' $(((1 << 32) - (6 + 12 * n) % (1 << 32))))
[[ "$clk" == "$want" ]] || { echo "the VP loop ran a wrong number of instructions ($clk, not $want)" >&2; exit 1; }

lua_loop() {
  echo "local acc, c = math.pi, $1.0 repeat c = c - 1 acc = (acc + 3) / 2 until c == 0 print(acc)"
}
lua_loop "$n" > fpu.lua
lua_loop 1 > fpu1.lua
[[ "$(lua5.4 fpu1.lua)" == "3.0707963267949" ]] || { echo "lua5.4 does not run" >&2; exit 1; }

# Runs alternate between qel and lua, so that a change in the machine's load weighs on both.
python3 - "$runs" "$QEL" "$n" <<'EOF'
import statistics, subprocess, sys, time
runs, qel, n = int(sys.argv[1]), sys.argv[2], int(sys.argv[3])
cmds = {"qel": [qel, "-b", "-run", "fpu.bin"], "qel1": [qel, "-b", "-run", "fpu1.bin"],
        "lua": ["lua5.4", "fpu.lua"], "lua1": ["lua5.4", "fpu1.lua"]}
times = {k: [] for k in cmds}
for i in range(runs + 1):
    for k, c in cmds.items():
        t = time.perf_counter()
        subprocess.run(c, stdout=subprocess.DEVNULL, check=True)
        if i:
            times[k].append(time.perf_counter() - t)
med = {k: statistics.median(v) for k, v in times.items()}
q = (med["qel"] - med["qel1"]) / n
l = (med["lua"] - med["lua1"]) / n
print(f"floating-point loop, {n} turns (start-up of a 1-turn run subtracted), medians of {runs}")
print(f"  qel -run  {med['qel'] * 1000:8.1f} ms  {q * 1e9:6.3f} ns a turn, {q / 12 * 1e9:6.3f} ns per VP instruction")
print(f"  lua5.4    {med['lua'] * 1000:8.1f} ms  {l * 1e9:6.3f} ns a turn")
print(f"  qel / lua time a turn = {q / l:5.3f}")
EOF
