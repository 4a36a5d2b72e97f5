#!/usr/bin/env bash
# Builds the benchmark preset and runs every benchmark program, each with its
# own same-run reference; the output goes to out/bench/NAME.txt.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$here"
"$here/scripts/setup.sh"
"$here/scripts/build.sh" bench
mkdir -p out/bench
for program in engine/engine_bench fht/fht_bench shifter/shifter_bench shifter/step_budget peers/peer_bench editor/editor_memory; do
  name=$(basename "$program")
  echo "== $name"
  "build/bench/bench/$program" "$@" | tee "out/bench/$name.txt"
done
