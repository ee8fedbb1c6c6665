#!/usr/bin/env bash
# Times qel -str against xxd -p and qel -bin:x1 against xxd -r -p on one file of 64 MiB of
# random bytes and its 196 MiB listing, every output written to a file. The commands take turns
# run after run (so that a busy machine weighs on all of them alike); before each run the
# previous output is removed and the disk synced. Prints medians, ratios and the peak memory of
# every command. Needs xxd, GNU time and python3.
#   bench/conv_bench.sh            builds a Release qel in bench/out/build first
#   QEL=/path/to/qel RUNS=15 MIB=64 bench/conv_bench.sh
set -euo pipefail

source "$(dirname "$0")/lib.sh"
bench_setup conv
runs=${RUNS:-11}
mib=${MIB:-64}

head -c $((mib << 20)) /dev/urandom > in.bin
"$QEL" -b -str in.bin q.txt >/dev/null
xxd -p in.bin x.txt

python3 - "$QEL" "$runs" <<'EOF'
import os, statistics, subprocess, sys, time

qel, runs = sys.argv[1], int(sys.argv[2])
listing = os.path.getsize("q.txt")
# write-floor writes a file the size of the listing from one small buffer, in the pieces qel
# writes: what the output alone costs on this machine.
pieces = (listing + 64999) // 65000
commands = {  # name: (command, the file it writes)
    "qel-str": ([qel, "-b", "-str", "in.bin", "o-qel-str.txt"], "o-qel-str.txt"),
    "xxd-p": (["xxd", "-p", "in.bin", "o-xxd-p.txt"], "o-xxd-p.txt"),
    "qel-bin": ([qel, "-b", "-bin:x1", "q.txt", "o-qel-bin.bin"], "o-qel-bin.bin"),
    "xxd-r": (["xxd", "-r", "-p", "q.txt", "o-xxd-r.bin"], "o-xxd-r.bin"),
    "write-floor": (["dd", "if=/dev/zero", "of=o-floor.txt", "bs=65000", f"count={pieces}",
                     "status=none"], "o-floor.txt"),
}
times = {name: [] for name in commands}
peak = {name: 0 for name in commands}
for run in range(runs + 1):  # the first round warms the caches and is not counted
    for name, (argv, out) in commands.items():
        if os.path.exists(out):
            os.remove(out)
        os.sync()
        # GNU time measures the peak: a child forked from this interpreter would count the
        # interpreter's pages as its own.
        start = time.perf_counter()
        status = subprocess.call(["/usr/bin/time", "-f", "%M", "-o", "peak.txt"] + argv,
                                 stdout=subprocess.DEVNULL)
        elapsed = time.perf_counter() - start
        if status != 0:
            sys.exit(f"{name} failed with status {status}")
        if run:
            times[name].append(elapsed)
            peak[name] = max(peak[name], int(open("peak.txt").read().split()[-1]) * 1024)

data = open("in.bin", "rb").read()
for out in ("o-qel-bin.bin", "o-xxd-r.bin"):
    if open(out, "rb").read() != data:
        sys.exit(f"{out} is not the input")
if open("o-qel-str.txt", "rb").read() != open("q.txt", "rb").read():
    sys.exit("the -str listing changed between runs")

med = {name: statistics.median(t) for name, t in times.items()}
print(f"input {len(data) / 2**20:.0f} MiB of random bytes, listing {listing / 2**20:.1f} MiB, "
      f"{runs} runs each, taking turns, disk synced before each")
for name in commands:
    print(f"  {name:11s} median {med[name] * 1000:8.1f} ms  (min {min(times[name]) * 1000:7.1f}, "
          f"max {max(times[name]) * 1000:7.1f})  peak {peak[name] / 2**20:7.1f} MiB")
print(f"  -str: xxd -p / qel     = {med['xxd-p'] / med['qel-str']:5.2f}x")
print(f"  -bin: xxd -r -p / qel  = {med['xxd-r'] / med['qel-bin']:5.2f}x (goal 10x)")
print(f"  -bin peak memory {peak['qel-bin'] / 2**20:.1f} MiB (limit 16 MiB): "
      f"{'within' if peak['qel-bin'] < 16 << 20 else 'OVER'}")
limit = len(data) + listing + (16 << 20)
print(f"  -str peak memory {peak['qel-str'] / 2**20:.1f} MiB, limit input + listing + 16 MiB = "
      f"{limit / 2**20:.1f} MiB: {'within' if peak['qel-str'] <= limit else 'OVER'}")
EOF
