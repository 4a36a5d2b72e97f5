// How the images fit together on the panel: the skins against each other, the pointer strip and the
// keyboard sprites against the skins, the ticks against the pointer's scale, and the readout cells
// against the wheel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "tests/artwork/ArtworkResources.h"

namespace {

struct RangeSkin {
    int png;
    int halfSpan;
    int labelStep;
};
const RangeSkin kRangeSkins[] = {{111, 1, 1}, {114, 2, 1}, {113, 3, 1}, {112, 4, 1},
                                 {110, 6, 1}, {101, 12, 1}, {117, 24, 2}};

int luminance(const Rgba& p) { return (p.r * 3 + p.g * 6 + p.b) / 10; }

int channelDifference(const Rgba& p, const Rgba& q) {
    return std::max({std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b), std::abs(p.a - q.a)});
}

double distanceToNearestRingCentre(int x, int y) {
    double best = 1e9;
    for (int left : art::wheelLeft) {
        const double cx = left + art::ringCentre, cy = art::wheelTop + art::ringCentre;
        best = std::min(best, std::hypot(x + 0.5 - cx, y + 0.5 - cy));
    }
    return best;
}

}  // namespace

TEST(ArtworkFit, SkinsDifferOnlyInTheNumbersAroundTheRings) {
    const PngImage& reference = resource(101);
    ASSERT_EQ(reference.width, art::skinW);
    for (const RangeSkin& s : kRangeSkins) {
        if (s.png == 101) continue;
        const PngImage& skin = resource(s.png);
        ASSERT_EQ(skin.width, art::skinW);
        int differing = 0;
        for (int y = 0; y < art::skinH; ++y)
            for (int x = 0; x < art::skinW; ++x) {
                if (channelDifference(skin.at(x, y), reference.at(x, y)) == 0) continue;
                ++differing;
                // the numbers and ticks sit on the scale face between the wheel and the bezel
                const double r = distanceToNearestRingCentre(x, y);
                ASSERT_TRUE(r > 84.0 && r < 106.0) << "skin " << s.png << " differs at " << x << "," << y << " (r " << r << ")";
            }
        EXPECT_GT(differing, 200) << "skin " << s.png << " should carry its own numbers";
    }
}

TEST(ArtworkFit, SkinsShowTheKeyboardImagesAtTheKeyboardControl) {
    const PngImage& white = resource(109);
    const PngImage& black = resource(119);
    ASSERT_EQ(white.width, 175);
    ASSERT_EQ(black.width, 163);
    for (const RangeSkin& s : kRangeSkins) {
        const PngImage& skin = resource(s.png);
        ASSERT_EQ(skin.width, art::skinW);
        int worst = 0;
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 175; ++x) {
                Rgba expected = white.at(x, y);
                if (x >= 3 && x - 3 < 163 && y < 14) expected = over(black.at(x - 3, y), expected);
                worst = std::max(worst, channelDifference(expected, skin.at(art::keyboardLeft + x, art::keyboardTop + y)));
            }
        EXPECT_LE(worst, 1) << "skin " << s.png << ": the control paints marks over this picture";
    }
}

// Position of the pointer in frame k: the centroid of its hot (amber) pixels.
struct PointerSpot {
    double angle = 0, radius = 0;
    int pixels = 0;
};

PointerSpot findPointer(const PngImage& frame) {
    double sx = 0, sy = 0;
    PointerSpot spot;
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x) {
            const Rgba& p = frame.at(x, y);
            if (p.a == 255 && p.r > 200 && p.g > 110 && p.b < 150) {
                sx += x + 0.5 - art::ringCentre;
                sy += y + 0.5 - art::ringCentre;
                ++spot.pixels;
            }
        }
    if (spot.pixels == 0) return spot;
    sx /= spot.pixels;
    sy /= spot.pixels;
    spot.angle = std::atan2(sy, sx);
    spot.radius = std::hypot(sx, sy);
    return spot;
}

double angleDistance(double a, double b) {
    return std::abs(std::remainder(a - b, 2 * M_PI));
}

TEST(ArtworkFit, PointerFramesFollowTheScaleFromLowerLeftOverTheTopToLowerRight) {
    const PngImage& strip = resource(102);
    ASSERT_EQ(strip.height, art::ringFrameH * art::pointerFrames);
    for (int k : {0, 1, 12, 24, 47, 48, 49, 72, 95, 96}) {
        const PointerSpot spot = findPointer(strip.rows(k * art::ringFrameH, art::ringFrameH));
        ASSERT_GT(spot.pixels, 10) << "frame " << k;
        EXPECT_LT(angleDistance(spot.angle, art::scaleAngle(k / 96.0)) * 180.0 / M_PI, 0.5) << "frame " << k;
        // on the snap marker's circle, where the glow dot lands on it
        EXPECT_NEAR(spot.radius, art::markerRadius, 3.0) << "frame " << k;
    }
}

TEST(ArtworkFit, PointerFrame48IsMirrorSymmetric) {
    // Mirror axis x = 133 (pixel-edge coordinates), so column x pairs with 265 - x. The bezel is
    // computed from mirrored samples and matches exactly; the pointer's outline is rasterised on a
    // sub-pixel grid that is not mirror-symmetric, which moves its antialiased edge pixels by a few
    // levels (2 at most on 68 pixels when this was written). Allow 4 levels on any channel and a
    // mean far under one level; a pointer off the axis by one pixel breaks both by far.
    const PngImage frame = resource(102).rows(48 * art::ringFrameH, art::ringFrameH);
    ASSERT_EQ(frame.width, art::ringFrameW);
    int worst = 0;
    double sum = 0;
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x <= 265; ++x) {
            const int d = channelDifference(frame.at(x, y), frame.at(265 - x, y));
            worst = std::max(worst, d);
            sum += d;
        }
    EXPECT_LE(worst, 4);
    EXPECT_LT(sum / (frame.height * 266.0), 0.02);
}

TEST(ArtworkFit, PointerFramesMeetBothRingsOfTheSkinWithoutSeams) {
    const PngImage& skin = resource(101);
    const PngImage& strip = resource(102);
    ASSERT_EQ(skin.width, art::skinW);
    ASSERT_EQ(strip.height, art::ringFrameH * art::pointerFrames);
    for (int k : {0, 24, 48, 72, 96}) {
        const PngImage frame = strip.rows(k * art::ringFrameH, art::ringFrameH);
        const double pa = art::scaleAngle(k / 96.0);
        const double px = art::ringCentre + art::markerRadius * std::cos(pa);
        const double py = art::ringCentre + art::markerRadius * std::sin(pa);
        for (int left : art::wheelLeft) {
            int worst = 0, changedNearPointer = 0;
            for (int y = 0; y < art::ringFrameH; ++y)
                for (int x = 0; x < art::ringFrameW; ++x) {
                    const Rgba& under = skin.at(left + x, art::wheelTop + y);
                    const int d = channelDifference(over(frame.at(x, y), under), under);
                    if (std::hypot(x + 0.5 - px, y + 0.5 - py) > 20.0)   // past the light the pointer spills
                        worst = std::max(worst, d);
                    else if (d > 20)
                        ++changedNearPointer;
                }
            EXPECT_LE(worst, 1) << "frame " << k << " over the ring at x " << left;
            EXPECT_GT(changedNearPointer, 10) << "frame " << k << ": the pointer must show";
        }
    }
}

TEST(ArtworkFit, TicksSitAtTheLabelledValuesOfEachRange) {
    for (const RangeSkin& s : kRangeSkins) {
        const PngImage& skin = resource(s.png);
        ASSERT_EQ(skin.width, art::skinW);
        const double span = 2.0 * s.halfSpan;
        for (int left : art::wheelLeft) {
            const double cx = left + art::ringCentre, cy = art::wheelTop + art::ringCentre;
            for (int v = -s.halfSpan; v <= s.halfSpan; v += s.labelStep) {
                const double t = (v + s.halfSpan) / span;
                // a quarter of a label step away from a tick there is plain face (minor ticks, if
                // any, sit at half steps, or at tenths on the +-1 scale)
                const double quarter = s.labelStep / span / 4.0;
                auto brightness = [&](double tt) {
                    int best = 0;
                    for (double r = 101.0; r <= 103.5; r += 0.5) {
                        const double a = art::scaleAngle(tt);
                        best = std::max(best, luminance(skin.at(static_cast<int>(cx + r * std::cos(a)),
                                                                static_cast<int>(cy + r * std::sin(a)))));
                    }
                    return best;
                };
                const int tick = brightness(t);
                const int beside = std::max(brightness(t - quarter), brightness(t + quarter));
                EXPECT_GT(tick, beside + 40) << "skin " << s.png << " value " << v << " at x " << left;
            }
        }
    }
}

TEST(ArtworkFit, SnapMarkerCircleRunsOverTheOpaqueRing) {
    // The glow dot is drawn centred on a circle of radius 119 around (133, 133) at 135 + 270 t
    // degrees; the strip under it must be the bezel, in every frame.
    const PngImage& strip = resource(102);
    ASSERT_EQ(strip.height, art::ringFrameH * art::pointerFrames);
    for (int k = 0; k < art::pointerFrames; k += 12) {
        const PngImage frame = strip.rows(k * art::ringFrameH, art::ringFrameH);
        for (int i = 0; i <= 96; ++i) {
            const double a = art::scaleAngle(i / 96.0);
            for (double r : {art::markerRadius - 8.0, art::markerRadius, art::markerRadius + 8.0}) {
                const int x = static_cast<int>(art::ringCentre + r * std::cos(a));
                const int y = static_cast<int>(art::ringCentre + r * std::sin(a));
                ASSERT_EQ(frame.at(x, y).a, 255) << "frame " << k << " position " << i << " r " << r;
            }
        }
    }
}

TEST(ArtworkFit, ReadoutCellsLieOnADarkPartOfTheWheelInEveryFrame) {
    // The readout's six cells span x 80..171 and y 117..149 of the wheel control; the wheel strip
    // is drawn at (49, 49), so in wheel-frame coordinates x 31..122, y 68..100.
    const PngImage& strip = resource(103);
    ASSERT_EQ(strip.height, art::wheelSize * art::wheelFrames);
    for (int j = 0; j < art::wheelFrames; ++j) {
        const PngImage frame = strip.rows(j * art::wheelSize, art::wheelSize);
        long sum = 0;
        int count = 0;
        for (int y = 68; y < 100; ++y)
            for (int x = 31; x < 122; ++x) {
                ASSERT_EQ(frame.at(x, y).a, 255) << "frame " << j << " at " << x << "," << y;
                sum += luminance(frame.at(x, y));
                ++count;
            }
        EXPECT_LT(sum / count, 70) << "frame " << j << ": pale readout glyphs need a dark face";
    }
}

TEST(ArtworkFit, MenuGlyphsLandOnDarkDisplayWindows) {
    struct Window {
        const char* what;
        int left, top, right, bottom;   // where the menus draw their glyph cells
    };
    const Window windows[] = {{"range menu", 9 + 4, 8 + 4, 9 + 34, 8 + 36}, {"key menu", 52 + 38, 368 + 1, 52 + 58, 368 + 14}};
    for (const RangeSkin& s : kRangeSkins) {
        const PngImage& skin = resource(s.png);
        for (const Window& w : windows) {
            long sum = 0;
            int count = 0;
            for (int y = w.top; y < w.bottom; ++y)
                for (int x = w.left; x < w.right; ++x) sum += luminance(skin.at(x, y)), ++count;
            EXPECT_LT(sum / count, 30) << w.what << " in skin " << s.png;
        }
    }
}

TEST(ArtworkFit, LitLampOutshinesTheUnlitLampOfTheSkin) {
    const PngImage& skin = resource(101);
    const PngImage& lamp = resource(124);
    ASSERT_EQ(lamp.width, 36);
    const Rgba unlit = skin.at(310 + 18, 206 + 18);
    const Rgba lit = over(lamp.at(18, 18), unlit);
    EXPECT_GT(luminance(lit), luminance(unlit) + 100);
    EXPECT_LT(luminance(unlit), 80) << "the unlit lamp reads as off";
}

TEST(ArtworkFit, EveryPaintedLabelHasInkBesideItsControl) {
    // Boxes just under each control ("Origin:" left of the key menu's glyphs, the captions on the
    // lower rims, the signature at the bottom right), where the panel's lettering goes.
    struct Label {
        const char* text;
        int left, top, right, bottom;
    };
    const Label labels[] = {
        {"Range", 9, 49, 49, 62},       {"Snap", 270, 51, 310, 64},    {"Timbre", 345, 51, 385, 64},
        {"Snap", 606, 51, 646, 64},     {"Lock", 305, 174, 351, 186},  {"Input", 310, 243, 346, 255},
        {"Copy", 305, 292, 352, 304},   {"Inertia", 50, 313, 95, 325}, {"Smooth", 226, 313, 271, 325},
        {"Gravity", 6, 353, 51, 365},   {"Mix", 275, 353, 310, 365},   {"Gravity", 376, 353, 421, 365},
        {"Inertia", 474, 353, 519, 365}, {"Smooth", 572, 353, 617, 365}, {"Origin:", 44, 368, 83, 386},
        {"Sondrel", 130, 280, 190, 296}, {"Quellin", 466, 280, 526, 296}, {"signature", 430, 374, 650, 390},
    };
    for (const RangeSkin& s : kRangeSkins) {
        const PngImage& skin = resource(s.png);
        for (const Label& l : labels) {
            int ink = 0;
            for (int y = l.top; y < l.bottom; ++y)
                for (int x = l.left; x < l.right; ++x) ink += luminance(skin.at(x, y)) > 110;
            EXPECT_GT(ink, 12) << "\"" << l.text << "\" in skin " << s.png;
        }
    }
}
