#!/usr/bin/env bash
# Builds the Linux and both Windows targets and packs them into out/packages:
# sondrel_VERSION_amd64.deb, sondrel-VERSION-win32.zip, sondrel-VERSION-win64.zip.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$here"
"$here/scripts/setup.sh"
"$here/scripts/build.sh" linux win32 win64
mkdir -p out/packages
cpack -G DEB --config build/linux/CPackConfig.cmake -B out/packages >/dev/null
cpack -G ZIP --config build/win32/CPackConfig.cmake -B out/packages >/dev/null
cpack -G ZIP --config build/win64/CPackConfig.cmake -B out/packages >/dev/null
rm -rf out/packages/_CPack_Packages
ls -l out/packages
