#!/usr/bin/env bash
# Redraws the editor's reference pictures, tests/editor/reference/*.png, with the
# Linux build of the module (the Windows builds are compared with the same files).
# Look at the pictures (and git diff --stat) before committing them.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$here"
bash scripts/build.sh linux
SONDREL_UPDATE_REFERENCES=1 build/linux/tests/editor/editor_snapshot_test --gtest_filter='PanelPictures.*'
git status --short tests/editor/reference
