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
