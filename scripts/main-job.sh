#!/usr/bin/env bash
# What the main job shows; run after a build (scripts/build.sh puts the Linux build in build/linux).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$here"
mkdir -p out
# The pitch wheel after a target step, by default and with gravity 0.3 / Inertia 0.5: out/wheel-trajectory.{csv,png}
build/linux/tools/wheel-trajectory/sondrel-wheel-trajectory --out out --gravity 0.3 --inertia 0.5 --seconds 3
