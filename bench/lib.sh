# Shared by the benchmark scripts. `bench_qel` prints the qel to time: $QEL when set, otherwise a
# Release build in bench/out/build, made first. `bench_setup NAME` sets root, out (bench/out/NAME,
# made and entered) and QEL.
bench_qel() {
  if [[ -n "${QEL:-}" ]]; then
    echo "$QEL"
    return
  fi
  local top
  top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
  cmake -S "$top" -B "$top/bench/out/build" -DCMAKE_BUILD_TYPE=Release -DQEL_TESTS=OFF >/dev/null
  cmake --build "$top/bench/out/build" -j8 --target qel >/dev/null
  echo "$top/bench/out/build/qel"
}

bench_setup() {
  root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
  out="$root/bench/out/$1"
  mkdir -p "$out"
  QEL=$(bench_qel)
  cd "$out"
}

# The VP counting loop of C iterations, as text for -asm: counter on the stack; "-" 01, copy it
# with "$>" 02, "+" 04, "#@" 04, the target from "$>" 01 and "-" 08, then "?@" 00. The counter is
# built from four bytes; the program stops on "\" FF so that the report shows Clk, from which
# the instruction count is checked.
count_program() {
  local c=$1
  printf '#4   %02X\r\n#1   %02X\r\n#1   %02X\r\n#1   %02X\r\n' \
    $(((c >> 24) & 255)) $(((c >> 16) & 255)) $(((c >> 8) & 255)) $((c & 255))
  printf -- '-    01\r\n$>   02\r\n+    04\r\n#@   04\r\n$>   01\r\n-    08\r\n?@   00\r\n\\    FF\r\n'
}
