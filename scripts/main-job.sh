#!/usr/bin/env bash
# What the main job shows; run after a build.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$here"
mkdir -p out
echo "main job: nothing to render yet"
