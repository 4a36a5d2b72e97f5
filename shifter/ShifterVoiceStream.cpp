// ShifterVoice streaming: the rings, the scheduling of analysis and synthesis
// steps, the resampling that performs the pitch change, the two-band
// overlap-add and the change of frame geometry when the ratio changes.
// Audio thread only; nothing here allocates.

#include "shifter/ShifterVoice.h"

#include <algorithm>

namespace {

constexpr int32_t kShortestSynthesis = 250; // keeps L meaningful at the upper ratio clamp (96)
constexpr float kHopFraction = 0.125f;      // 1 / overlapFactor

// trunc(x) toward zero for a non-negative frame quantity; NaN and negative
// values give 0, values beyond any frame size are capped.
int32_t frameCount(float x)
{
    if (!(x > 0.0f)) return 0;
    if (x >= 1073741824.0f) return 1073741824;
    return static_cast<int32_t>(x);
}

} // namespace

void ShifterVoice::processFrame(const float* in, float* out, int32_t count)
{
    if (!ready) return;
    ratioHistory[inputPos] = targetRatio;
    channels = count;
    for (int32_t ch = 0; ch < channels; ++ch) {
        inputRing[ch][inputPos] = in[ch];
        out[ch] = outputRing[ch][(outputPos - fftSize) & outputMask];
    }
    inputPos = (inputPos + 1) & inputMask;
    outputPos = (outputPos + 1) & outputMask;
    analysisCount += 1;
    if (analysisCount >= analysisHop) {
        analysisCount = 0;
        analysisStep();
    }
    synthesisCount += 1;
    if (synthesisCount >= synthesisHop) {
        synthesisCount = 0;
        synthesisStep();
    }
}

// Fills the analysis frame from the oldest samples of the input ring: the
// whole ring when pitching up, its oldest N*r samples stretched to N when
// pitching down (each position with the ratio recorded for that sample).
void ShifterVoice::analysisStep()
{
    const int32_t n = fftSize;
    const float frameEnd = static_cast<float>(n);
    const int32_t oldest = inputPos - n;
    for (int32_t ch = 0; ch < channels; ++ch) {
        float* frame = lowFrame[ch];
        const float* ring = inputRing[ch];
        if (currentRatio >= 1.0f) {
            for (int32_t i = 0; i < n; ++i) frame[i] = ring[(oldest + i) & inputMask] * analysisWindow[i];
        } else {
            for (int32_t i = 0; i < n; ++i) {
                const float x = static_cast<float>(i) * ratioHistory[(oldest + i) & inputMask];
                if (!(x < frameEnd)) {
                    frame[i] = 0.0f;
                    continue;
                }
                const int32_t k = static_cast<int32_t>(x);
                const float f = x - static_cast<float>(k);
                const float a = ring[(oldest + k) & inputMask];
                const float b = ring[(oldest + k + 1) & inputMask];
                frame[i] = (a + (b - a) * f) * analysisWindow[i];
            }
        }
    }
    analyseFrames();
    for (int32_t ch = 0; ch < channels; ++ch) computePhaseSteps(ch);
    if (formantRatio != 1.0f) correctFormants();
    appliedFormantRatio = formantRatio;
}

// Resynthesises the frames and overlap-adds them at output-ring position
// outputPos - N: the first V samples are added to what earlier frames left,
// the rest is stored. The low band is windowed by the analysis window again
// (a full Hann overall), the high band by the synthesis window (a short Hann).
void ShifterVoice::synthesisStep()
{
    const int32_t n = fftSize;
    const float frameEnd = static_cast<float>(n);
    const int32_t length = synthesisLength;
    const int32_t overlap = overlapLength;
    const int32_t base = outputPos - n;
    for (int32_t ch = 0; ch < channels; ++ch) synthesizeFrames(ch);

    // One pass over the frame positions serves both channels and both bands:
    // each output sample gets the low band's share first and the high band's
    // after it, as if the bands were added in separate passes.
    float* rings[2] = {outputRing[0], outputRing[1]};
    const float* lows[2] = {lowFrame[0], lowFrame[1]};
    const float* highs[2] = {highFrame[0], highFrame[1]};
    if (currentRatio >= 1.0f) {
        // Compress each frame to L samples; x_j follows the recorded ratios.
        const int32_t first = inputPos - length;
        const float windowStep = frameEnd / static_cast<float>(length);
        float w = 0.0f;
        for (int32_t j = 0; j < length; ++j) {
            const float x = static_cast<float>(j) * ratioHistory[(first + j) & inputMask];
            const int32_t at = (base + j) & outputMask;
            if (x < frameEnd) {
                // Linear interpolation at x, 0 <= x < N; element N of a frame is 0.
                const int32_t k = static_cast<int32_t>(x);
                const float f = x - static_cast<float>(k);
                const int32_t m = static_cast<int32_t>(w);
                const float lowWindow = analysisWindow[m], highWindow = synthesisWindow[m];
                for (int32_t ch = 0; ch < channels; ++ch) {
                    const float* low = lows[ch];
                    const float* high = highs[ch];
                    const float lowPart = (low[k] + (low[k + 1] - low[k]) * f) * lowWindow;
                    const float highPart = (high[k] + (high[k + 1] - high[k]) * f) * highWindow;
                    float& sample = rings[ch][at];
                    sample = (j < overlap ? sample + lowPart : lowPart) + highPart;
                }
            } else if (j >= overlap) {
                for (int32_t ch = 0; ch < channels; ++ch) rings[ch][at] = 0.0f;
            }
            w += windowStep;
        }
    } else {
        // Pitching down the frame is written back unchanged (L = N).
        for (int32_t j = 0; j < length; ++j) {
            const float x = static_cast<float>(j) * ratioHistory[(inputPos + j) & inputMask];
            const int32_t at = (base + j) & outputMask;
            if (x < frameEnd) {
                const int32_t m = (n * j) / length;
                const float lowWindow = analysisWindow[m], highWindow = synthesisWindow[m];
                for (int32_t ch = 0; ch < channels; ++ch) {
                    const float lowPart = lowWindow * lows[ch][j];
                    const float highPart = highWindow * highs[ch][j];
                    float& sample = rings[ch][at];
                    sample = (j < overlap ? sample + lowPart : lowPart) + highPart;
                }
            } else if (j >= overlap) {
                for (int32_t ch = 0; ch < channels; ++ch) rings[ch][at] = 0.0f;
            }
        }
    }

    if (targetRatio != currentRatio) reconfigure();
}

// Frame geometry for r = targetRatio (single-precision products, truncation
// toward zero). At N = 2048: r = 2 gives L 1024, hop 128, 512 bins; r = 0.5
// gives an analysis span of 1024 with hop 128 and 512 bins.
void ShifterVoice::reconfigure()
{
    const float r = targetRatio;
    const int32_t n = fftSize;
    const int32_t oldLength = synthesisLength;
    int32_t span, length;
    if (r >= 1.0f) {
        span = n;
        length = std::max(kShortestSynthesis, frameCount((1.0f / r) * static_cast<float>(n)));
        activeBins = frameCount(static_cast<float>(baseBins) * (1.0f / r));
    } else {
        span = std::max(kShortestSynthesis, frameCount(static_cast<float>(n) * r));
        length = n;
        activeBins = frameCount(static_cast<float>(baseBins) * r);
    }
    // A frame never extends beyond N samples or H bins, whatever the ratio.
    span = std::min(span, n);
    length = std::min(length, n);
    activeBins = std::min(activeBins, baseBins);
    analysisHop = frameCount(static_cast<float>(span) * kHopFraction);
    synthesisLength = length;
    synthesisHop = frameCount(static_cast<float>(length) * kHopFraction);
    overlapLength = length - synthesisHop;
    currentRatio = r;

    // Ring positions between the old and the new frame end would otherwise
    // keep samples of the previous pass.
    const int32_t base = outputPos - n;
    const int32_t from = std::min(oldLength, length), to = std::max(oldLength, length);
    for (int32_t ch = 0; ch < channels; ++ch)
        for (int32_t j = from; j < to; ++j) outputRing[ch][(base + j) & outputMask] = 0.0f;
}
