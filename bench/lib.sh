# Shared by the benchmark scripts: `bench_setup NAME` sets root and out (bench/out/NAME, made
# and entered) and QEL (a Release qel built in bench/out/build unless QEL names one already).
bench_setup() {
  root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
  out="$root/bench/out/$1"
  mkdir -p "$out"
  if [[ -z "${QEL:-}" ]]; then
    cmake -S "$root" -B "$root/bench/out/build" -DCMAKE_BUILD_TYPE=Release -DQEL_TESTS=OFF >/dev/null
    cmake --build "$root/bench/out/build" -j8 --target qel >/dev/null
    QEL="$root/bench/out/build/qel"
  fi
  cd "$out"
}
