#!/usr/bin/env bash
# Times the VP against Lua on a counting loop of 100,000,000 iterations (seven VP instructions
# against two Lua VM instructions an iteration), compiled and interpreted (QEL_JIT=0) against
# lua5.4 and luajit, a loop with a system call in its body, and -asm / -dis on a 50 MiB text and
# a 50 MiB program; prints medians, time per instruction, the ratios and MiB/s of text. Needs
# hyperfine, lua5.4, luajit and xxd (xxd -p / -r -p on the same program as a yardstick).
#   bench/vp_bench.sh              builds a Release qel in bench/out/build first
#   QEL=/path/to/qel RUNS=11 N=100000000 MIB=50 bench/vp_bench.sh
set -euo pipefail

source "$(dirname "$0")/lib.sh"
bench_setup vp
runs=${RUNS:-11}
n=${N:-100000000}
mib=${MIB:-50}

# The loop of count_program (bench/lib.sh).
count_program "$n" > count.asm
count_program 1 > count1.asm
# The same loop with a system call in its body: ":" 3A (the millisecond clock) and "$<" 03 to
# drop its result, 9 instructions an iteration.
sys_program() {
  local c=$1
  printf '#4   %02X\r\n#1   %02X\r\n#1   %02X\r\n#1   %02X\r\n' \
    $(((c >> 24) & 255)) $(((c >> 16) & 255)) $(((c >> 8) & 255)) $((c & 255))
  printf -- '-    01\r\n:    3A\r\n$<   03\r\n$>   02\r\n+    04\r\n#@   04\r\n$>   01\r\n-    0C\r\n?@   00\r\n\\    FF\r\n'
}
sys_program $((n / 10)) > sys.asm
"$QEL" -b -asm sys.asm sys.bin >/dev/null
"$QEL" -b -asm count.asm count.bin >/dev/null
"$QEL" -b -asm count1.asm count1.bin >/dev/null
clk=$("$QEL" -b -run count.bin | sed -n 's/.*Clk=\([0-9A-F]*\).*/\1/p')
want=$(printf '%08X' $(((1 << 32) - (4 + 7 * n) % (1 << 32))))
[[ "$clk" == "$want" ]] || { echo "the VP loop ran a wrong number of instructions ($clk, not $want)" >&2; exit 1; }

lua_loop() { echo "local s = 0 for i = 1, $1 do s = s + i end print(s)"; }
lua_loop "$n" > loop.lua
lua_loop 1 > loop1.lua
[[ "$(lua5.4 loop1.lua)" == "1" ]] || { echo "lua5.4 does not run" >&2; exit 1; }

# 50 MiB of text: random instructions of every named operation, and a 50 MiB program of them.
python3 - "$mib" <<'EOF'
import random, sys, subprocess
mib = int(sys.argv[1])
names = ("\\ : $> $< #4 X4 #1 .8 .1 #@ X@ = <> ?@ ~ + - * X* / X/ % X% << X<< >> X>> ! & | ^ ?: ?0 "
         "== != > X> >= X>= < X< <= X<= .~ .+ .- .* ./ .% .?: .?0 .== .!= .> .>= .< .<= #>. X>. "
         ".>X .X2 .X10 .SCA .ROU .PAR .ABS .SQT .EXP .NRT .LOG .E10 .EE .LG .LN .SIN .COS .TAN "
         ".ASI .ACO .ATA .PI").split()
codes = list(range(43)) + list(range(64, 102))
rnd = random.Random(1)
lines = (mib << 20) // 9
block = [f"{n:<4} {a:02X}\r\n".encode() for n in names for a in range(256)]
with open("big.asm", "wb") as f:
    f.write(b"".join(rnd.choices(block, k=lines)))
words = (mib << 20) // 2
pairs = [bytes((c, a)) for c in codes for a in range(256)]
with open("big.bin", "wb") as f:
    f.write(b"".join(rnd.choices(pairs, k=words)))
EOF
"$QEL" -b -asm big.asm check.bin >/dev/null
"$QEL" -b -dis check.bin check.asm >/dev/null
cmp -s check.asm big.asm || { echo "-asm then -dis did not give the text back" >&2; exit 1; }
"$QEL" -b -dis big.bin big2.asm >/dev/null
"$QEL" -b -asm big2.asm big2.bin >/dev/null
cmp -s big2.bin big.bin || { echo "-dis then -asm did not give the program back" >&2; exit 1; }
xxd -p big.bin big.hex

# The loop runs alternate between qel and lua, so that a change in the machine's load between
# them weighs on both alike; each timing is the wall time of the whole process.
python3 - "$runs" "$QEL" <<'EOF'
import json, subprocess, sys, time
runs, qel = int(sys.argv[1]), sys.argv[2]
cmds = {"qel-loop": [qel, "-b", "-run", "count.bin"], "qel-loop1": [qel, "-b", "-run", "count1.bin"],
        "interp-loop": ["env", "QEL_JIT=0", qel, "-b", "-run", "count.bin"],
        "lua-loop": ["lua5.4", "loop.lua"], "lua-loop1": ["lua5.4", "loop1.lua"],
        "luajit-loop": ["luajit", "loop.lua"],
        "qel-sys": [qel, "-b", "-run", "sys.bin"],
        "interp-sys": ["env", "QEL_JIT=0", qel, "-b", "-run", "sys.bin"]}
times = {k: [] for k in cmds}
for i in range(runs + 1):
    for k, c in cmds.items():
        t = time.perf_counter()
        subprocess.run(c, stdout=subprocess.DEVNULL, check=True)
        if i:
            times[k].append(time.perf_counter() - t)
json.dump({"results": [{"command": k, "times": v} for k, v in times.items()]}, open("times.json", "w"))
EOF
hyperfine --style basic --runs 5 --warmup 1 --export-json times2.json \
  --prepare 'rm -f o.bin o.asm o.hex o2.bin; sync' \
  -n qel-asm "$QEL -b -asm big.asm o.bin" \
  -n qel-dis "$QEL -b -dis big.bin o.asm" \
  -n xxd-p "xxd -p big.bin o.hex" \
  -n xxd-r "xxd -r -p big.hex o2.bin" \
  >/dev/null

python3 - "$n" "$(stat -c %s big.asm)" "$(stat -c %s big.bin)" <<'EOF'
import json, statistics, sys
n, text, prog = int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3])
med = {}
for f in ("times.json", "times2.json"):
    med.update({r["command"]: statistics.median(r["times"]) for r in json.load(open(f))["results"]})
qel = (med["qel-loop"] - med["qel-loop1"]) / (7 * n)
lua = (med["lua-loop"] - med["lua-loop1"]) / (2 * n)
print(f"counting loop, {n} iterations (start-up of a 1-iteration run subtracted)")
print(f"  qel -run  median {med['qel-loop'] * 1000:8.1f} ms  {qel * 1e9:6.3f} ns per VP instruction (7 an iteration)")
print(f"  lua5.4    median {med['lua-loop'] * 1000:8.1f} ms  {lua * 1e9:6.3f} ns per VM instruction (2 an iteration)")
print(f"  qel / lua time per instruction = {qel / lua:5.3f} (target at most 0.5: {'met' if qel / lua <= 0.5 else 'NOT met'})")
print(f"  compiled VP {med['qel-loop'] * 1000:.1f} ms, interpreter (QEL_JIT=0) {med['interp-loop'] * 1000:.1f} ms, "
      f"luajit {med['luajit-loop'] * 1000:.1f} ms")
print(f"  compiled / luajit = {med['qel-loop'] / med['luajit-loop']:5.2f} (target at most 1.5), "
      f"interpreter / compiled = {med['interp-loop'] / med['qel-loop']:5.2f} (target at least 3)")
print(f"loop with a system call, {n // 10} iterations: compiled {med['qel-sys'] * 1000:.1f} ms, "
      f"interpreter {med['interp-sys'] * 1000:.1f} ms")
low = {r["command"]: min(r["times"]) for r in json.load(open("times.json"))["results"]}
bq = (low["qel-loop"] - low["qel-loop1"]) / (7 * n)
bl = (low["lua-loop"] - low["lua-loop1"]) / (2 * n)
print(f"  fastest runs: {bq * 1e9:.3f} against {bl * 1e9:.3f} ns per instruction, ratio {bq / bl:5.3f}")
mibs = lambda b, t: b / 2**20 / t
print(f"text form: {text / 2**20:.0f} MiB of text, {prog / 2**20:.0f} MiB program ({prog * 9 // 2 / 2**20:.0f} MiB as text)")
print(f"  qel -asm  median {med['qel-asm'] * 1000:8.1f} ms  {mibs(text, med['qel-asm']):7.0f} MiB/s of text")
print(f"  qel -dis  median {med['qel-dis'] * 1000:8.1f} ms  {mibs(prog * 9 // 2, med['qel-dis']):7.0f} MiB/s of text")
print(f"  xxd -p    median {med['xxd-p'] * 1000:8.1f} ms  (same program; qel -dis is {med['xxd-p'] / med['qel-dis']:5.2f}x faster)")
print(f"  xxd -r -p median {med['xxd-r'] * 1000:8.1f} ms  (its hex text)")
EOF
