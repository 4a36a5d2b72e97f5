#!/usr/bin/env bash
# Configures and builds the given presets (default: linux win32 win64).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$here"
presets=("$@")
[ ${#presets[@]} -gt 0 ] || presets=(linux win32 win64)
jobs=$(nproc)
for p in "${presets[@]}"; do
  if [ ! -f "build/$p/build.ninja" ]; then
    cmake --preset "$p" >/dev/null
  fi
  cmake --build --preset "$p" -j "$jobs"
done
