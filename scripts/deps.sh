#!/usr/bin/env bash
# Installs the Debian packages that building, testing and the benchmarks against m4 need, when
# they are missing.
set -euo pipefail
need=()
for pkg in cmake g++ make libgtest-dev clang libclang-rt-14-dev m4; do
  dpkg -s "$pkg" >/dev/null 2>&1 || need+=("$pkg")
done
if ((${#need[@]})); then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${need[@]}"
fi
