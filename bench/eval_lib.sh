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

# The inputs that the loop and macro benchmarks share, for both programs, in DIR/in.qel and
# DIR/in.m4. loop_inputs DIR N: a counting loop of N steps, QEL's "??" loop (increment a value,
# compare it) against GNU m4's forloop from its manual. The constants come first: as parameter
# 0, the bytes of i would be taken for a command name by the commands that look only at a name's
# first bytes ("##" reads memory) once i reaches 0x2323.
loop_inputs() {
  cat > "$1/in.qel" <<EOF
{{.}{}{{i}{=}{0}}\$}\${{.}{}{{??}{{%}{{i}{=}{{1}{+}{*i}}\$}\${{$2}{>}{*i}}\$}\${}}\$}\${{.}{{^1}}{{#>}{*i}}\$}\$
EOF
  cat > "$1/in.m4" <<EOF
divert(\`-1')
# forloop(var, from, to, stmt) - simple version
define(\`forloop', \`pushdef(\`\$1', \`\$2')_forloop(\$@)popdef(\`\$1')')
define(\`_forloop',
       \`\$4\`'ifelse(\$1, \`\$3', \`', \`define(\`\$1', incr(\$1))\$0(\$@)')')
divert\`'dnl
forloop(\`i', \`1', \`$2', \`')dnl
EOF
}

# macro_inputs DIR N: N expansions of a two-argument macro.
macro_inputs() {
  { echo '{{.}{}{{m}{=}{<{^1}|{^2}>}}$}$'; yes '{{m}{a}{b}}$' | head -n "$2"; } > "$1/in.qel"
  { echo 'define(m,<$1|$2>)dnl'; yes 'm(a,b)' | head -n "$2"; } > "$1/in.m4"
}
