#!/usr/bin/env bash
# Times qel -str against xxd -p and qel -bin:x1 against xxd -r -p on one 64 MiB file of random
# bytes; prints medians, ratios and the peak memory of -str. Needs hyperfine and xxd.
#   bench/conv_bench.sh            builds a Release qel in bench/out/build first
#   QEL=/path/to/qel bench/conv_bench.sh
set -euo pipefail

source "$(dirname "$0")/lib.sh"
bench_setup conv
runs=${RUNS:-10}
mib=${MIB:-64}

head -c $((mib << 20)) /dev/urandom > in.bin
"$QEL" -b -str in.bin q.txt >/dev/null
xxd -p in.bin x.txt

# write-floor only writes a file the size of the listing from one small buffer, in the pieces
# qel writes: what the output alone costs on this machine. Each run writes a new file: the
# previous output is removed (and the disk synced) first, for every command alike.
hyperfine --style basic --runs "$runs" --warmup 1 --export-json times.json \
  --prepare 'rm -f q2.txt x2.txt q2.bin x2.bin q3.txt; sync' \
  -n qel-str "$QEL -b -str in.bin q2.txt" \
  -n xxd-p "xxd -p in.bin x2.txt" \
  -n qel-bin "$QEL -b -bin:x1 q.txt q2.bin" \
  -n xxd-r "xxd -r -p x.txt x2.bin" \
  -n write-floor "dd if=/dev/zero of=q3.txt bs=65000 count=$(( ($(stat -c %s q.txt) + 64999) / 65000 )) status=none" \
  >/dev/null

"$QEL" -b -bin:x1 q.txt q2.bin >/dev/null
xxd -r -p x.txt x2.bin
cmp -s q2.bin in.bin || { echo "qel -bin:x1 did not give the input back" >&2; exit 1; }
cmp -s x2.bin in.bin || { echo "xxd -r -p did not give the input back" >&2; exit 1; }

rm -f q2.txt
peak_kib=$(/usr/bin/time -v "$QEL" -b -str in.bin q2.txt 2>&1 >/dev/null |
  awk -F: '/Maximum resident set size/ {gsub(/ /, "", $2); print $2}')

python3 - "$peak_kib" "$(stat -c %s in.bin)" "$(stat -c %s q.txt)" <<'EOF'
import json, statistics, sys
peak = int(sys.argv[1]) * 1024
n, s = int(sys.argv[2]), int(sys.argv[3])
med = {r["command"]: statistics.median(r["times"]) for r in json.load(open("times.json"))["results"]}
print(f"input {n / 2**20:.0f} MiB of random bytes, listing {s / 2**20:.1f} MiB")
for name in ("qel-str", "xxd-p", "qel-bin", "xxd-r", "write-floor"):
    print(f"  {name:11s} median {med[name] * 1000:8.1f} ms")
print(f"  -str: xxd -p / qel     = {med['xxd-p'] / med['qel-str']:5.2f}x")
print(f"  -bin: xxd -r -p / qel  = {med['xxd-r'] / med['qel-bin']:5.2f}x")
limit = n + s + (16 << 20)
print(f"  -str peak memory {peak / 2**20:.1f} MiB, limit input + listing + 16 MiB = "
      f"{limit / 2**20:.1f} MiB: {'within' if peak <= limit else 'OVER'}")
EOF
