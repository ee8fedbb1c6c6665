#!/usr/bin/env bash
# Installs the Debian packages that are missing for what is named (all three when none is):
#   build  compilers, CMake, libpng for screen dumps, SDL2 for the window front end,
#          console-data for the built-in 8 x 16 font and xbyak, the assembler library of the
#          compiling VP;
#   test   GoogleTest, clang and its fuzzer run-time for the fuzz targets, and tmux, Xvfb, xwd,
#          setxkbmap, xdotool and xclip for the front-end tests, Xlib for their close button,
#          openbox for the window's full screen, and the terminfo entries of the common
#          terminals (ncurses-base) that the terminal tests run under;
#   bench  m4, which the start-up benchmark runs beside QEL, and luajit, lua5.4 and hyperfine
#          for the VP benchmarks.
set -euo pipefail
declare -A groups=(
  [build]="cmake g++ make libpng-dev zlib1g-dev libsdl2-dev console-data libxbyak-dev"
  [test]="libgtest-dev clang libclang-rt-14-dev tmux ncurses-base xvfb xauth x11-apps x11-xkb-utils xdotool xclip libx11-dev openbox"
  [bench]="m4 luajit lua5.4 hyperfine"
)
(($#)) || set -- build test bench
need=()
for group in "$@"; do
  [[ -n "${groups[$group]:-}" ]] || { echo "usage: $0 [build] [test] [bench]" >&2; exit 2; }
  for pkg in ${groups[$group]}; do
    dpkg -s "$pkg" >/dev/null 2>&1 || need+=("$pkg")
  done
done
if ((${#need[@]})); then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  # console-data asks for a keymap: keep the one the machine has.
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq \
    -o Dpkg::Options::=--force-confdef -o Dpkg::Options::=--force-confold "${need[@]}"
fi
