#!/usr/bin/env bash
# Installs the Debian packages that building and testing need, when they are missing:
# compilers and GoogleTest; libpng for screen dumps, SDL2 for the window front end and
# console-data for the built-in 8 x 16 font; tmux, Xvfb, xwd, xdotool and xclip for the
# front-end tests; m4 for the benchmarks against it; xbyak, the assembler library of the
# compiling VP; luajit, lua5.4 and hyperfine for the VP benchmarks.
set -euo pipefail
need=()
for pkg in cmake g++ make libgtest-dev clang libclang-rt-14-dev \
  libpng-dev zlib1g-dev libsdl2-dev console-data tmux xvfb xauth x11-apps xdotool xclip m4 \
  libxbyak-dev luajit lua5.4 hyperfine; do
  dpkg -s "$pkg" >/dev/null 2>&1 || need+=("$pkg")
done
if ((${#need[@]})); then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  # console-data asks for a keymap: keep the one the machine has.
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq \
    -o Dpkg::Options::=--force-confdef -o Dpkg::Options::=--force-confold "${need[@]}"
fi
