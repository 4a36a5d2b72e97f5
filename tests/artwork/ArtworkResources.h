#pragma once
// The committed artwork, loaded once per test run and looked up by resource number, plus the
// geometry the editor's controls use to read it.
#include <cmath>
#include <string>

#include "tests/artwork/PngImage.h"
#include "tests/artwork/ResourceScript.h"

std::string resourcePath(const std::string& fileName);
const ResourceScript& resourceScript();
// The image the script names for this number; an empty image (width 0) when it is not listed or
// does not load (the format tests report why).
const PngImage& resource(int number);

namespace art {
constexpr int skinW = 656, skinH = 392;
constexpr int ringFrameW = 267, ringFrameH = 252, pointerFrames = 97;
constexpr int wheelSize = 168, wheelFrames = 128;
constexpr int knobSize = 35, knobFrames = 97;
constexpr double ringCentre = 133.0;   // from the wheel control's left/top, pixel-edge coordinates
constexpr double markerRadius = 119.0;
constexpr int wheelLeft[2] = {27, 363};
constexpr int wheelTop = 27;
constexpr int keyboardLeft = 73, keyboardTop = 337;

// Screen angle in radians (y down) of scale position t in 0..1: 135 degrees at 0, 405 at 1.
inline double scaleAngle(double t) { return (135.0 + 270.0 * t) * M_PI / 180.0; }
}  // namespace art
