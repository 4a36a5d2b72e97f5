#!/usr/bin/env bash
# What the main job shows; run after a build (scripts/build.sh puts the Linux build in build/linux).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$here"
mkdir -p out
# The pitch wheel after a target step, by default and with gravity 0.3 / Inertia 0.5: out/wheel-trajectory.{csv,png}
build/linux/tools/wheel-trajectory/sondrel-wheel-trajectory --out out --gravity 0.3 --inertia 0.5 --seconds 3

# Speech through Sondrel with sondrel-render: +5 semitones with the formants
# preserved, then +5 with the formants moved up 3; written beside the input.
espeak-ng -w out/speech.wav "The quick brown fox jumps over the lazy dog. Sondrel shifts the pitch of my voice and, on its own wheel, the formants."
render=build/linux/tools/sondrel-render/sondrel-render
sondrel=build/linux/plugin/Sondrel.so
# The panel as it opens at the defaults, drawn without a window: out/panel-defaults.png
"$render" "$sondrel" --snapshot out/panel-defaults.png
echo "panel at the defaults: out/panel-defaults.png"
for job in "speech-pitch5-preserved:--pitch 5 --preserve-formants" "speech-pitch5-formant3:--pitch 5 --formant 3"; do
  name=${job%%:*}
  read -r -a settings <<<"${job#*:}"
  # The panel after the render, beside the audio: out/$name.png
  summary=$("$render" "$sondrel" out/speech.wav "out/$name.wav" "${settings[@]}" --compensate-latency \
    --snapshot "out/$name.png")
  echo "render (${settings[*]}): $summary; panel after it: out/$name.png"
done
