#!/usr/bin/env bash
# What the live screen costs a busy run: the VP's counting loop (compiled and interpreted) and
# the evaluator's "??" loop of bench/eval_loop.sh, each at a terminal (tmux) with the terminal
# front end against the headless one in the same pane, runs alternating. Compares CPU time (the
# run's own, without the wait for a key at the exit prompt, which a key sender ends), prints
# medians and ratios. Needs tmux. The counts: N iterations interpreted, 10 N compiled, and the
# 100,000 steps of the evaluator's loop.
#   bench/alive_bench.sh           builds a Release qel in bench/out/build first
#   QEL=/path/to/qel RUNS=11 N=100000000 bench/alive_bench.sh
set -euo pipefail
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/eval_lib.sh"
bench_setup alive
command -v tmux >/dev/null || { echo "tmux is not installed (scripts/deps.sh installs it)" >&2; exit 1; }
runs=${RUNS:-11}
n=${N:-100000000}

# The counting loop of bench/vp_bench.sh; ten times as many iterations compiled, so that both
# runs last long against the start-up.
count_program "$n" > count.asm
count_program $((n * 10 < 4000000000 ? n * 10 : 4000000000)) > count10.asm
"$QEL" -b -asm count.asm count.bin >/dev/null
"$QEL" -b -asm count10.asm count10.bin >/dev/null
loop_inputs "$PWD" 100000

cat > run.py <<PYEOF
import json, os, resource, subprocess, sys
runs, qel = int(sys.argv[1]), sys.argv[2]
cases = {"vp compiled": [qel, "-run", "count10.bin"], "vp interpreted": [qel, "-run", "count.bin"],
         "eval ?? loop": [qel, "in.qel", "out.qel"]}
times = {}
for i in range(runs + 1):
    for name, cmd in cases.items():
        for screen in ("headless", "terminal"):
            env = dict(os.environ, QEL_SCREEN=screen, QEL_JIT="0" if name == "vp interpreted" else "1")
            before = resource.getrusage(resource.RUSAGE_CHILDREN)
            subprocess.run(cmd, env=env, stdout=None, stderr=subprocess.DEVNULL)
            after = resource.getrusage(resource.RUSAGE_CHILDREN)
            cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
            if i:
                times.setdefault(name + "|" + screen, []).append(cpu)
json.dump(times, open("times.json", "w"))
open("done", "w").close()
PYEOF
rm -f done times.json
sock="qel_alive_bench_$$"
trap 'tmux -L "$sock" kill-server 2>/dev/null || true' EXIT
tmux -L "$sock" new-session -d -x 100 -y 30 "cd '$PWD' && python3 run.py $runs '$QEL'; sleep 1"
# Every run ends at the exit prompt: a key every 20 ms answers it.
while [ ! -e done ]; do
  tmux -L "$sock" send-keys Space 2>/dev/null || break
  sleep 0.02
done
[ -e done ] || { echo "the runs in tmux did not finish" >&2; exit 1; }
python3 - <<'PYEOF'
import json, statistics
t = json.load(open("times.json"))
for name in ("vp compiled", "vp interpreted", "eval ?? loop"):
    h, s = statistics.median(t[name + "|headless"]), statistics.median(t[name + "|terminal"])
    print(f"{name:15s} CPU median: headless {h * 1000:8.1f} ms, terminal {s * 1000:8.1f} ms, "
          f"terminal/headless {s / h:5.3f} (target at most 1.03)")
PYEOF
