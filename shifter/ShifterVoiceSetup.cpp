// ShifterVoice set-up: allocation, per-bin tables, windows, reset and restart.
// Tables are computed once here; long double where a cosine or exponential is
// taken, stored as float.

#include "shifter/ShifterVoice.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <new>
#include <type_traits>

#include "shifter/AlignedAlloc.h"
#include "shifter/EnvelopeSmoothing.h"
#include "shifter/Fht.h"

namespace {

// trunc(x) as an index limited to lo .. hi; NaN gives lo. For every sample
// rate a host can really run at the limits are never reached; they keep a
// nonsensical rate (0, negative, NaN) from producing out-of-range indices.
int32_t truncatedIndex(long double x, int32_t lo, int32_t hi)
{
    if (!(x >= lo)) return lo;
    if (x >= hi) return hi;
    return static_cast<int32_t>(x);
}

constexpr int32_t kIndexLimit = 1 << 30;

template <typename T>
void clear(T* p, int32_t count)
{
    std::memset(p, 0, sizeof(T) * static_cast<std::size_t>(count));
}

} // namespace

ShifterVoice::ShifterVoice(int32_t n, float scale, float sampleRate, const ShifterVoice* tablesFrom)
{
    fftSize = n;
    rateScale = scale;
    ready = false;
    channels = 2;
    inputMask = n - 1;
    outputMask = 2 * n - 1;
    halfSize = n / 2;

    // The tables of a voice built for the same size and rate are the same:
    // borrowed from such a voice, they are neither built nor freed here.
    tableRate = sampleRate;
    sharedTables = tablesFrom && tablesFrom->ready && tablesFrom->fftSize == n && tablesFrom->rateScale == scale &&
                   tablesFrom->tableRate == sampleRate;
    if (sharedTables) {
        fht = tablesFrom->fht;
        for (int b = 0; b < kShortSizes; ++b) shortFht[b] = tablesFrom->shortFht[b];
        analysisWindow = tablesFrom->analysisWindow;
        synthesisWindow = tablesFrom->synthesisWindow;
        onsetThreshold = tablesFrom->onsetThreshold;
        bandTaper = tablesFrom->bandTaper;
        envelopeCoeff = tablesFrom->envelopeCoeff;
        envelopeLaneCoeff = tablesFrom->envelopeLaneCoeff;
        envelopeForwardProduct = tablesFrom->envelopeForwardProduct;
        envelopeBackwardProduct = tablesFrom->envelopeBackwardProduct;
        peakSplitBin = tablesFrom->peakSplitBin;
    } else {
        fht = new (std::nothrow) Fht;
        if (!fht || !fht->init(n) || !allocateTables() || !buildShortTransforms()) return; // stays not ready; the bank drops it
    }
    if (!allocateArrays()) return;

    currentRatio = targetRatio = 1.0f;
    reset();

    epsilon = 1e-18f;
    overlapFactor = 8.0f;
    analysisHop = static_cast<int32_t>(static_cast<float>(n) * 0.125f);
    synthesisLength = n;
    analysisSize = n;
    synthesisHop = analysisHop;
    overlapLength = n - synthesisHop;
    analysisStride = synthesisStride = analysisHop;
    analysisLead = synthesisLag = 0.0f;
    baseBins = activeBins = halfSize;
    inputPos = outputPos = analysisCount = synthesisCount = 0;

    frameGain = static_cast<float>((1.0L / n) * 0.26L);
    formantRatio = appliedFormantRatio = 1.0f;

    if (!sharedTables) {
        buildOnsetTable(sampleRate);
        buildBandTaper(sampleRate);
        buildEnvelopeCoefficients();
        buildWindows();
    }
    ready = true;
}

ShifterVoice::~ShifterVoice()
{
    releaseArrays();
    if (!sharedTables) {
        releaseTables();
        delete fht;
        for (Fht* t : shortFht) delete t;
    }
}

bool ShifterVoice::allocateArrays()
{
    const int32_t n = fftSize, h = halfSize;
    // Every array is zeroed once here so that no element is ever read
    // uninitialised, whatever the order of the first steps.
    bool ok = true;
    auto take = [&ok](auto*& p, int32_t count) {
        using T = std::remove_reference_t<decltype(*p)>;
        p = alignedArray<T>(static_cast<std::size_t>(count));
        if (p) clear(p, count);
        else ok = false;
    };
    take(ratioHistory, n);
    take(prevMagnitudeSum, h);
    take(onsetAge, h);
    take(partialPeak, h);
    take(partialEnd, h);
    take(partialSlot, h + 8);
    take(lockRecord, 4 * (h + 1));
    take(risingBits, h / 64 + 1);
    take(growth, h + 1);
    take(secondEnvelope, h + 1);
    for (int ch = 0; ch < 2; ++ch) {
        take(envelopeWork[ch], h);
        take(inputRing[ch], n);
        take(outputRing[ch], 2 * n);
        take(magnitude[ch], h + 1);
        take(formantMagnitude[ch], h + 1);
        take(lowFrame[ch], n + 1);
        take(highFrame[ch], n + 1);
        take(phaseStep[ch], n);
        take(lastPhasor[ch], n);
        take(synthPhasor[ch], n);
    }
    return ok;
}

// The transforms of the shortened pitch-down analysis, 16 .. N/2 points,
// from N = kShortAnalysisFrom up.
bool ShifterVoice::buildShortTransforms()
{
    if (fftSize < kShortAnalysisFrom) return true;
    for (int b = 4; b < kShortSizes && (1 << b) < fftSize; ++b) {
        shortFht[b] = new (std::nothrow) Fht;
        if (!shortFht[b] || !shortFht[b]->init(1 << b)) return false;
    }
    return true;
}

// The read-only tables (windows, per-bin tables), zeroed like the rest.
bool ShifterVoice::allocateTables()
{
    const int32_t n = fftSize, h = halfSize;
    bool ok = true;
    auto take = [&ok](float*& p, int32_t count) {
        p = alignedArray<float>(static_cast<std::size_t>(count));
        if (p) clear(p, count);
        else ok = false;
    };
    take(analysisWindow, n + 1);
    take(synthesisWindow, n + 1);
    take(onsetThreshold, h);
    take(bandTaper, h);
    take(envelopeCoeff, h);
    take(envelopeLaneCoeff, h);
    take(envelopeForwardProduct, h);
    take(envelopeBackwardProduct, h);
    return ok;
}

void ShifterVoice::releaseTables()
{
    float** tables[] = {&analysisWindow,    &synthesisWindow,        &onsetThreshold,         &bandTaper,
                        &envelopeCoeff,     &envelopeLaneCoeff,      &envelopeForwardProduct, &envelopeBackwardProduct};
    for (float** p : tables) {
        alignedFree(*p);
        *p = nullptr;
    }
}

void ShifterVoice::releaseArrays()
{
    float** floats[] = {&ratioHistory, &prevMagnitudeSum, &growth, &secondEnvelope, &lockRecord};
    for (float** p : floats) {
        alignedFree(*p);
        *p = nullptr;
    }
    for (int32_t** p : {&onsetAge, &partialPeak, &partialEnd, &partialSlot}) {
        alignedFree(*p);
        *p = nullptr;
    }
    alignedFree(risingBits);
    risingBits = nullptr;
    for (int ch = 0; ch < 2; ++ch) {
        float** perChannel[] = {&envelopeWork[ch], &inputRing[ch], &outputRing[ch], &magnitude[ch], &formantMagnitude[ch], &lowFrame[ch],
                                &highFrame[ch], &phaseStep[ch],  &lastPhasor[ch], &synthPhasor[ch]};
        for (float** p : perChannel) {
            alignedFree(*p);
            *p = nullptr;
        }
    }
}

// Growth thresholds: 1.5 at bin 0 falling linearly to 1.3 at about 400 Hz
// (scaled to the range's reference rate), 1.3 above. peakSplitBin is about
// 1500 Hz: 69 bins up to 48 kHz, 96 up to 96 kHz, 128 above.
void ShifterVoice::buildOnsetTable(float sampleRate)
{
    const int32_t h = halfSize;
    const float binHz = sampleRate / static_cast<float>(fftSize);
    // 18 bins at 44.1 and 48 kHz, 25 at 88.2 and 96 kHz, 34 above.
    const int32_t count =
        truncatedIndex((1.0L / binHz) * (static_cast<long double>(rateScale) * 400.0L), 0, h - 1);
    // The spreading scan reads two bins beyond B, so B stays below H - 1.
    const float split = std::trunc(rateScale / binHz * 1500.0f);
    peakSplitBin = static_cast<float>(truncatedIndex(split, 0, h - 2));

    for (int32_t i = 0; i < h; ++i) {
        onsetThreshold[i] = i < count
                                ? 1.5f - (static_cast<float>(i) / static_cast<float>(count)) * 0.20000005f
                                : 1.3f;
    }
}

// Low-band weight: 1 below 500 Hz, 0 from 800 Hz, a raised cosine between.
// Edges 23/37 at 44.1 kHz, 21/34 at 48 kHz.
void ShifterVoice::buildBandTaper(float sampleRate)
{
    const float binHz = sampleRate / static_cast<float>(fftSize);
    const int32_t a = truncatedIndex((1.0f / binHz) * 500.0f, 0, kIndexLimit);
    const int32_t b = truncatedIndex((1.0f / binHz) * 800.0f, 0, kIndexLimit);
    const float step = 3.14159265f / static_cast<float>(b - a);
    float theta = 0.0f;
    for (int32_t i = 0; i < halfSize; ++i) {
        if (i < a) {
            bandTaper[i] = 1.0f;
        } else if (i < b) {
            bandTaper[i] = static_cast<float>(0.5L + 0.5L * std::cos(static_cast<long double>(theta)));
            theta += step;
        } else {
            bandTaper[i] = 0.0f;
        }
    }
}

// One-pole smoothing coefficients across frequency: about 0.730 at bin 0
// falling towards 0.294 at bin H, so the envelope is smoothed more at low
// frequencies.
void ShifterVoice::buildEnvelopeCoefficients()
{
    const float increment = 0.58f / static_cast<float>(halfSize);
    float s = 0.2f;
    for (int32_t i = 0; i < halfSize; ++i) {
        envelopeCoeff[i] = static_cast<float>(std::exp(-1.5707964L * static_cast<long double>(s)));
        s += increment;
    }
    buildEnvelopeTables(envelopeCoeff, halfSize, envelopeLaneCoeff, envelopeForwardProduct, envelopeBackwardProduct);
}

namespace {

// Symmetric Hann window of trunc(N / divisor) points (its last point 0),
// centred in N + 1 cleared floats.
void hannSegment(float* w, int32_t n, int32_t divisor)
{
    const int32_t points = n / divisor;
    const int32_t start = n / 2 - points / 2;
    const int32_t end = n / 2 + points / 2;
    clear(w, n + 1);
    const long double twoPi = 8.0L * std::atan(1.0L);
    const long double step = twoPi / static_cast<long double>(points - 1);
    long double phi = 0.0L;
    for (int32_t i = start; i < end; ++i) {
        w[i] = static_cast<float>(0.5L * (1.0L - std::cos(phi)));
        phi += step;
    }
}

} // namespace

// analysisWindow: square-root Hann over the whole frame. synthesisWindow: the
// short Hann of N/4 points divided by the analysis window and scaled so that
// the high band's overall window sums like the full Hann (S1/S2, about 4.006
// at N = 2048).
void ShifterVoice::buildWindows()
{
    const int32_t n = fftSize;
    hannSegment(analysisWindow, n, 1);
    hannSegment(synthesisWindow, n, 4);
    float s1 = 0.0f, s2 = 0.0f;
    for (int32_t i = 0; i < n; ++i) {
        analysisWindow[i] = std::sqrt(analysisWindow[i] + 1e-18f);
        synthesisWindow[i] = analysisWindow[i] > 0.0f ? synthesisWindow[i] / analysisWindow[i] : 0.0f;
        s1 += analysisWindow[i] * analysisWindow[i];
        s2 += synthesisWindow[i] * analysisWindow[i];
    }
    const float scale = s1 / s2;
    for (int32_t i = 0; i < n; ++i) synthesisWindow[i] *= scale;
}

void ShifterVoice::reset()
{
    if (!ratioHistory) return; // construction failed: nothing to clear
    const int32_t n = fftSize, h = halfSize;
    for (int32_t i = 0; i < n; ++i) ratioHistory[i] = targetRatio;
    clear(onsetAge, h);
    partialCount = partialBins = 0;
    clear(prevMagnitudeSum, h);
    clear(growth, h + 1);
    clear(secondEnvelope, h + 1);
    for (int ch = 0; ch < 2; ++ch) {
        clear(outputRing[ch], 2 * n);
        clear(inputRing[ch], n);
        clear(magnitude[ch], h + 1);
        clear(formantMagnitude[ch], h + 1);
        clear(phaseStep[ch], n);
        clear(lastPhasor[ch], n);
        clear(lowFrame[ch], n + 1);
        clear(highFrame[ch], n + 1);
    }
    startCounters();
    analysisLead = synthesisLag = 0.0f;
}

void ShifterVoice::staggerSteps(int32_t slot, int32_t slots)
{
    if (slots <= 0 || slot <= 0) return;
    const int64_t hop = static_cast<int64_t>(fftSize) / 8;
    const int32_t ahead = static_cast<int32_t>((static_cast<int64_t>(slot % slots) * hop) / slots);
    // The counters count up to the hop: starting them higher brings the steps earlier.
    stepStagger = ahead > 0 ? static_cast<int32_t>(hop) - ahead : 0;
    startCounters();
}

// Both counters start at stepStagger while the hops are equal (analysis and
// synthesis then still fall on the same call), at 0 otherwise.
void ShifterVoice::startCounters()
{
    const bool together = analysisHop == synthesisHop && stepStagger < analysisHop;
    analysisCount = synthesisCount = together ? stepStagger : 0;
}

void ShifterVoice::restartChannel(int32_t ch)
{
    const int32_t n = fftSize, h = halfSize;
    clear(inputRing[ch], n);
    clear(outputRing[ch], 2 * n);
    clear(magnitude[ch], h + 1);
    clear(formantMagnitude[ch], h + 1);
    clear(phaseStep[ch], n);
    clear(lastPhasor[ch], n);
    clear(synthPhasor[ch], n);
    clear(lowFrame[ch], n + 1);
    clear(highFrame[ch], n + 1);
}

void ShifterVoice::restart()
{
    if (!ready) return;
    const int32_t n = fftSize;
    for (int32_t ch = 0; ch < channels; ++ch) {
        for (int32_t i = 0; i < n; ++i) {
            inputRing[ch][(inputPos + i) & inputMask] = 0.0f;
            outputRing[ch][(outputPos - n + i) & outputMask] = 0.0f;
        }
    }
    for (int32_t i = 0; i < n; ++i) ratioHistory[(inputPos + i) & inputMask] = targetRatio;
    placeOnGrid();
}

// A restarted voice is silent until its new material reaches the output,
// so its N/8 clock can go straight to its grid place (gridClock) instead of
// returning there hop by hop: the next step of that clock then falls on the
// first grid frame of the coming hop.
void ShifterVoice::placeOnGrid()
{
    if (fftSize < kGridFrom) return;
    const uint32_t hop = static_cast<uint32_t>(fftSize / 8);
    const int32_t count = static_cast<int32_t>((gridClock + hop - 1) % hop);
    const bool up = currentRatio >= 1.0f, down = currentRatio <= 1.0f;
    if (up && analysisStride == static_cast<double>(hop)) {
        analysisCount = count;
        analysisHop = static_cast<int32_t>(hop);
    }
    if (down && synthesisStride == static_cast<double>(hop)) {
        synthesisCount = count;
        synthesisHop = static_cast<int32_t>(hop);
        overlapLength = std::max<int32_t>(0, synthesisLength - synthesisHop);
    }
}
