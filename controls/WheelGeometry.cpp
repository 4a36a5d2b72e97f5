/*
 * Turns the values a wheel shows into frame numbers, pixel corners and a run of glyphs. The
 * functions share no state and reject or clamp NaN and infinities before a float becomes an int,
 * so callers can pass engine values on unchecked.
 */
#include "controls/WheelGeometry.h"

#include <cmath>

namespace wheel {
namespace {
constexpr double kPi = 3.14159265358979323846;
constexpr int kCentreOffset = 133;      // wheel centre inside the control
constexpr int kMarkerHalf = 16;         // half the glow dot
constexpr double kMarkerRadius = 119.0;
constexpr int kReadoutLeft = 155;       // the hundredths cell inside the control
constexpr int kReadoutTop = 117;
constexpr int kReadoutStep = 15;        // cells overlap by one pixel
constexpr uint8_t kDigitOpacity = 150;
constexpr uint8_t kSignOpacity = 160;

CPoint glyphSource(int glyph) { return {glyph * kDigitWidth, 0}; }
} // namespace

int pointerFrame(float value, int frameCount) {
    const int last = frameCount > 0 ? frameCount - 1 : 0;
    if (!(value >= 0.0f)) return 0;
    const float k = float(last) * value + 0.5f;
    // The end is tested before the cast, so infinity never reaches int(). With 97 frames, 0.5
    // gives 48.5 and frame 48.
    return k >= float(last) ? last : int(k);
}

std::optional<int> wheelFrame(float position) {
    if (!std::isfinite(position)) return std::nullopt;
    // In double, so that a huge position cannot overflow the integer frame.
    const double j = std::fmod(std::trunc(double(kFramesPerUnit) * double(position) + 0.5), double(kWheelFrames));
    const int frame = int(j);
    // std::fmod keeps the sign of its first operand, so a turn below zero leaves -127..-1 and
    // needs one full turn added.
    return frame < 0 ? frame + kWheelFrames : frame;
}

std::optional<CPoint> snapMarkerCorner(float target, CPoint topLeft) {
    if (!std::isfinite(target)) return std::nullopt;
    const double a = (135.0 + 270.0 * double(target)) * kPi / 180.0;
    const double cx = topLeft.x + kCentreOffset, cy = topLeft.y + kCentreOffset;
    // For a control at (27, 27), target 0.5 is 270 degrees, the top since y grows downwards: the
    // corner is (144, 25).
    return CPoint{int(std::trunc(cx - kMarkerHalf + kMarkerRadius * std::cos(a) + 0.5)),
                  int(std::trunc(cy - kMarkerHalf + kMarkerRadius * std::sin(a) + 0.5))};
}

Readout readout(float position, float range, CPoint topLeft) {
    Readout run;
    const float s = position * range - range * 0.5f;
    if (!std::isfinite(s)) return run;
    // Hundredths of a semitone, rounded; only the last four digits are shown.
    const double hundredths = std::trunc(std::fabs(100.0 * double(s)) + 0.5);
    int n = int(std::fmod(hundredths, 10000.0));
    // Position 0.75 on a range of 12 gives s = 3 and n = 300: the cells take 0, 0, the point, 3, 0
    // and plus from right to left, read as +03.00. That fills all six places of the run.
    CRect cell(CPoint(topLeft.x + kReadoutLeft, topLeft.y + kReadoutTop), kDigitWidth, kDigitHeight);
    for (int i = 0; i < 4; ++i) {
        run.add(glyphSource(n % 10), cell, kDigitOpacity);
        cell.offset(-kReadoutStep, 0);
        if (i == 1) {
            run.add(glyphSource(kPointGlyph), cell, kDigitOpacity);
            cell.offset(-kReadoutStep, 0);
        }
        n /= 10;
    }
    if (s < 0.0f) run.add(glyphSource(kMinusGlyph), cell, kSignOpacity);
    else if (s > 0.0f) run.add(glyphSource(kPlusGlyph), cell, kSignOpacity);
    return run;
}

} // namespace wheel
