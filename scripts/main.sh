#!/usr/bin/env bash
# The main job: set-up, build, then render built-in material through the plug-in.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$here"
"$here/scripts/setup.sh"
"$here/scripts/build.sh" linux win32 win64
"$here/scripts/main-job.sh"
