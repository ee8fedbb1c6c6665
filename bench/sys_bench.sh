#!/usr/bin/env bash
# Times a VP system call against a Lua call of a C function: a counting loop that calls system
# function 169 (ConAttrGet, no arguments, one result) each iteration, against the same loop with
# a constant pushed instead, and the same pair in Lua (string.byte against a constant). Prints
# medians, the cost of one call above the instruction it replaces, and the ratio.
#   bench/sys_bench.sh               builds a Release qel in bench/out/build first
#   QEL=/path/to/qel RUNS=11 N=20000000 bench/sys_bench.sh
set -euo pipefail

source "$(dirname "$0")/lib.sh"
bench_setup sys
runs=${RUNS:-11}
n=${N:-20000000}

# The counting loop of bench/vp_bench.sh with three more instructions: the call (or "X4" 07),
# "-" 07 to make its 7 a 0, and "+" 00 to fold that into the counter. The program stops on
# "\" FF so that the report shows Clk, from which the instruction count is checked.
loop_program() {
  local c=$1 first=$2
  printf '#4   %02X\r\n#1   %02X\r\n#1   %02X\r\n#1   %02X\r\n' \
    $(((c >> 24) & 255)) $(((c >> 16) & 255)) $(((c >> 8) & 255)) $((c & 255))
  printf -- '-    01\r\n%s\r\n-    07\r\n+    00\r\n$>   02\r\n+    04\r\n#@   04\r\n' "$first"
  printf -- '$>   01\r\n-    0E\r\n?@   00\r\n\\    FF\r\n'
}
for kind in sys const; do
  first=':    A9'
  [[ $kind == const ]] && first='X4   07'
  loop_program "$n" "$first" > "$kind.asm"
  loop_program 1 "$first" > "${kind}1.asm"
  "$QEL" -b -asm "$kind.asm" "$kind.bin" >/dev/null
  "$QEL" -b -asm "${kind}1.asm" "${kind}1.bin" >/dev/null
  clk=$("$QEL" -b -run "$kind.bin" | sed -n 's/.*Clk=\([0-9A-F]*\).*/\1/p')
  want=$(printf '%08X' $(((1 << 32) - (4 + 10 * n) % (1 << 32))))
  [[ "$clk" == "$want" ]] || { echo "the $kind loop ran a wrong number of instructions ($clk, not $want)" >&2; exit 1; }
done

lua_loop() { echo "local s, f, x = 0, string.byte, 'x' for i = 1, $1 do s = s + $2 end print(s)"; }
lua_loop "$n" 'f(x)' > call.lua
lua_loop 1 'f(x)' > call1.lua
lua_loop "$n" '120' > const.lua
lua_loop 1 '120' > const1.lua
[[ "$(lua5.4 call1.lua)" == "120" ]] || { echo "lua5.4 does not run" >&2; exit 1; }

# Runs alternate between the four programs, so that a change in the machine's load weighs on
# all alike; each timing is the wall time of the whole process.
python3 - "$runs" "$QEL" "$n" <<'EOF'
import statistics, subprocess, sys, time
runs, qel, n = int(sys.argv[1]), sys.argv[2], int(sys.argv[3])
cmds = {}
for k in ("sys", "sys1", "const", "const1"):
    cmds["qel-" + k] = [qel, "-b", "-run", k + ".bin"]
for k in ("call", "call1", "const", "const1"):
    cmds["lua-" + k] = ["lua5.4", k + ".lua"]
times = {k: [] for k in cmds}
for i in range(runs + 1):
    for k, c in cmds.items():
        t = time.perf_counter()
        subprocess.run(c, stdout=subprocess.DEVNULL, check=True)
        if i:
            times[k].append(time.perf_counter() - t)
med = {k: statistics.median(v) for k, v in times.items()}
per = lambda k: (med[k] - med[k + "1"]) / n
qs, qc, ls, lc = per("qel-sys"), per("qel-const"), per("lua-call"), per("lua-const")
print(f"loop of {n} iterations, start-up of a 1-iteration run subtracted, medians of {runs} runs")
print(f"  qel with system call 169  {med['qel-sys'] * 1000:8.1f} ms  {qs * 1e9:6.2f} ns an iteration")
print(f"  qel with a constant       {med['qel-const'] * 1000:8.1f} ms  {qc * 1e9:6.2f} ns an iteration")
print(f"  lua with string.byte      {med['lua-call'] * 1000:8.1f} ms  {ls * 1e9:6.2f} ns an iteration")
print(f"  lua with a constant       {med['lua-const'] * 1000:8.1f} ms  {lc * 1e9:6.2f} ns an iteration")
print(f"  one system call costs {(qs - qc) * 1e9:.2f} ns above a push, one Lua C call {(ls - lc) * 1e9:.2f} ns")
print(f"  qel / lua per call = {(qs - qc) / (ls - lc):5.3f}")
EOF
