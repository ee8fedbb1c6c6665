#!/bin/bash
# The evaluator at scale against GNU m4 doing the same work: each workload at growing sizes, the
# medians side by side, their ratio, and the growth exponent between the two largest sizes
# (1 means linear). Prints a Markdown table.
# Usage: bench/eval_scale.sh [runs] [largest]   (runs: 5; largest: 1000000; QEL=path picks the binary)
set -e
source "$(dirname "$0")/eval_lib.sh"
runs=${1:-5}
largest=${2:-1000000}
qel=$(qel_binary)
command -v m4 > /dev/null || { echo "m4 is not installed (scripts/deps.sh installs it)" >&2; exit 1; }
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mem=-m512M
# m4 recurses on the host stack for nested arguments; deep recursion needs room to do so.
m4run() { sh -c 'ulimit -s unlimited 2>/dev/null || ulimit -s 4000000; exec m4 "$@"' m4 "$@"; }

# One input per workload and size, for both programs; each writes $dir/in.qel and $dir/in.m4.
make_names() {  # n distinct names defined, then each read once
  awk -v n="$1" 'BEGIN { for (i = 1; i <= n; i++) printf "{{.}{}{{v%d}{=}{x%d}}$}$\n", i, i
                         for (i = 1; i <= n; i++) printf "{{.}{{^1}}{*v%d}}$\n", i }' > "$dir/in.qel"
  awk -v n="$1" 'BEGIN { for (i = 1; i <= n; i++) printf "define(v%d,x%d)dnl\n", i, i
                         for (i = 1; i <= n; i++) printf "v%d\n", i }' > "$dir/in.m4"
}
make_results() {  # a nested command every 100 bytes of text
  awk -v n="$1" 'BEGIN { pad = sprintf("%68s", ""); gsub(/ /, "x", pad)
                         for (i = 0; i < n; i++) printf "{{.}{{^1}}{{#>}{{2}{+}{3}}$}$}$%s\n", pad }' > "$dir/in.qel"
  awk -v n="$1" 'BEGIN { pad = sprintf("%68s", ""); gsub(/ /, "x", pad)
                         for (i = 0; i < n; i++) printf "eval(2+3)%s\n", pad }' > "$dir/in.m4"
}
make_recursion() {  # a subroutine that calls itself n levels deep, then returns through them all
  cat > "$dir/in.qel" <<EOF
{..}\${<rec> {{d}{=}{{1}{+}{*d}}\$}\$ {{?~}{*d}{$1}}\${ {{@>}{*p}}\$ } {@<}\$ }
{{.}{}{{d}{=}{0}}\$}\${{.}{}{{p}{=}{{?<}{<rec>}}\$}\$}\${{.}{}{{@>}{*p}}\$}\${{.}{{^1}}{{#>}{*d}}\$}\$
EOF
  cat > "$dir/in.m4" <<EOF
define(\`rec', \`ifelse(\$1, $1, \`0', \`incr(rec(incr(\$1)))')')dnl
rec(0)
EOF
}
make_appends() {  # n appends of one byte to one value, which each copy the value
  awk -v n="$1" 'BEGIN { for (i = 0; i < n; i++) print "{{+=}{s}{x}}$"
                         print "{{.}{{^1}}{{#>}{{^}{s}}$}$}$" }' > "$dir/in.qel"
  awk -v n="$1" 'BEGIN { q = "\047"; print "define(`s" q ",)dnl"
                         for (i = 0; i < n; i++) print "define(`s" q ", s`x" q ")dnl"
                         print "len(s)" }' > "$dir/in.m4"
}
make_macros() { macro_inputs "$dir" "$1"; }  # n expansions of a two-argument macro
make_loop() { loop_inputs "$dir" "$1"; }      # a counting loop of n steps

# The last line each program writes, which must agree before anything is timed.
check() {
  local q m
  q=$("$qel" -b $mem "$dir/in.qel" "$dir/out.qel" > /dev/null; tail -n 1 "$dir/out.qel" | tr -d ' ')
  m=$(m4run "$dir/in.m4" | tail -n 1 | tr -d ' ')
  [ "$1" = loop ] && m=$2  # m4's loop prints nothing; QEL's prints its count
  [ "$q" = "$m" ] || { echo "$1 at $2: qel ends with '$q', m4 with '$m'" >&2; exit 1; }
}

printf '| workload | n | QEL ms | m4 ms | QEL / m4 |\n|---|---:|---:|---:|---:|\n'
finals=()
for work in names results recursion appends macros loop; do
  case $work in
    names) label='n distinct names defined, then each read once'; top=$largest ;;
    results) label='a nested command every 100 bytes' ; top=$largest ;;
    recursion) label='recursion n deep with "@>" / "@<"'; top=$((largest < 100000 ? largest : 100000)) ;;
    appends) label='n appends with "+=" to one value'; top=$((largest < 100000 ? largest : 100000)) ;;
    macros) label='n macro expansions'; top=$((largest * 10)) ;;
    loop) label='a "??" loop of n steps'; top=$largest ;;
  esac
  prev_n=0 prev_q=0 prev_m=0 last=
  for ((n = 1000; n <= top; n *= 10)); do
    "make_$work" "$n"
    check "$work" "$n"
    r=$runs
    # The quadratic copying of the appends makes m4's largest size slow: fewer runs there.
    if ((n >= 1000000)) || [[ $work = appends && $n -ge 100000 ]]; then r=$(((runs + 1) / 2)); fi
    q=$(median_ms "$r" "$qel" -b $mem "$dir/in.qel" "$dir/out.qel")
    m=$(median_ms "$r" sh -c "ulimit -s unlimited 2>/dev/null || ulimit -s 4000000; m4 '$dir/in.m4' > '$dir/out.m4'")
    awk -v w="$label" -v n="$n" -v q="$q" -v m="$m" \
      'BEGIN { printf "| %s | %d | %.1f | %.1f | %.2f |\n", w, n, q, m, q / m }'
    if ((prev_n)); then
      last=$(awk -v w="$label" -v a="$prev_n" -v b="$n" -v q0="$prev_q" -v q1="$q" \
        -v m0="$prev_m" -v m1="$m" 'BEGIN { l = log(b / a)
          printf "%s, n %d to %d: QEL %.2f, m4 %.2f", w, a, b, log(q1 / q0) / l, log(m1 / m0) / l }')
    fi
    prev_n=$n prev_q=$q prev_m=$m
  done
  [ -n "$last" ] && finals+=("$last")
done

# Calls that never return, until the store is full: QEL alone (m4 would recurse without end).
cat > "$dir/in.qel" <<'EOF'
{..}${<deep> {{@>}{*p}}$ }{{.}{}{{p}{=}{{?<}{<deep>}}$}$}${{@>}{*p}}$
EOF
full=$(median_ms "$runs" "$qel" -b -m16M "$dir/in.qel" "$dir/out.qel")
"$qel" -b -m16M "$dir/in.qel" "$dir/out.qel" 2>&1 | grep -q "ValAdd : Not enough memory" ||
  { echo "the endless calls did not end with ValAdd : Not enough memory" >&2; exit 1; }

echo
echo "Growth exponents between the two largest sizes:"
printf -- '- %s\n' "${finals[@]}"
echo
printf 'Calls that never return, -m16M, until "ValAdd : Not enough memory": QEL median %.1f ms\n' "$full"
