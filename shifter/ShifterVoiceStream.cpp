// ShifterVoice streaming: the rings, the scheduling of analysis and synthesis
// steps, the resampling that performs the pitch change, the two-band
// overlap-add and the change of frame geometry when the ratio changes.
// Audio thread only; nothing here allocates.

#include "shifter/ShifterVoice.h"
#include "shifter/Fht.h"
#include "shifter/SimdFloat4.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kHopFraction = 0.125f; // 1 / overlapFactor

// The shortest analysis span: 250 samples at N = 2048 (5.7 ms at 44.1 kHz),
// the same in time at every rate. Pitching down, the analyses stop following
// the ratio there (beyond -36.5 semitones).
int32_t shortestSpan(int32_t n)
{
    return std::max<int32_t>(8, static_cast<int32_t>((250LL * n) / 2048));
}

// The shortest synthesis frame, and with it the shortest hop between
// pitch-up steps (an eighth of it): 250 and 31 samples at N = 2048 (0.7 ms at
// 44.1 kHz). A synthesis step of the larger frames of the high rates (N = 4096
// and 8192) costs two to four times as much, so there both are twice as long
// in time: hops of 125 and 250 samples (1.3 ms at 96 and 192 kHz), which
// bounds the syntheses of one voice to about 770 a second. The hops reach that
// floor only beyond +24.4 semitones (+36.5 at N = 2048), so every shift within
// two octaves keeps its geometry; beyond it the frames are longer than the
// shift needs, the pitch is the same. Pitching down the analyses of the high
// rates run on transforms of the frame's own size, so their floor stays the
// same in time (shortestSpan) and the pitch follows as far as at 44.1 kHz.
int32_t shortestFrame(int32_t n)
{
    const int32_t sameDuration = shortestSpan(n);
    return n >= 4096 ? 2 * sameDuration : sameDuration;
}

// Points of the pitch-down analysis transform for ratio r: the smallest power
// of two M (16 at least) with M >= N*r, from N = kShortAnalysisFrom up; N
// otherwise and for r >= 1 (or NaN).
int32_t shortAnalysisSize(int32_t n, float r)
{
    int32_t m = n;
    if (n < ShifterVoice::kShortAnalysisFrom || !(r < 1.0f)) return m;
    const double span = static_cast<double>(n) * static_cast<double>(r);
    while (m > 16 && static_cast<double>(m / 2) >= span) m /= 2;
    return m;
}

int32_t log2Of(int32_t powerOfTwo)
{
    int32_t b = 0;
    while ((1 << b) < powerOfTwo) ++b;
    return b;
}

// x limited to 0 .. 1 (a step that ran late counts as on time).
float unitOffset(double x)
{
    if (!(x > 0.0)) return 0.0f;
    return x < 1.0 ? static_cast<float>(x) : 0.99999994f;
}

// trunc(x) toward zero for a non-negative frame quantity; NaN and negative
// values give 0, values beyond any frame size are capped.
int32_t frameCount(float x)
{
    if (!(x > 0.0f)) return 0;
    if (x >= 1073741824.0f) return 1073741824;
    return static_cast<int32_t>(x);
}

#if SONDREL_SIMD_SSE
// a = frame[k[i]] and b = frame[k[i] + 1] of the four lanes, each pair read
// as one 8-byte load.
inline void neighbours(const float* frame, const int32_t* k, __m128& a, __m128& b)
{
    __m128 first = _mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(frame + k[0]));
    first = _mm_loadh_pi(first, reinterpret_cast<const __m64*>(frame + k[1]));
    __m128 second = _mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(frame + k[2]));
    second = _mm_loadh_pi(second, reinterpret_cast<const __m64*>(frame + k[3]));
    a = _mm_shuffle_ps(first, second, _MM_SHUFFLE(2, 0, 2, 0));
    b = _mm_shuffle_ps(first, second, _MM_SHUFFLE(3, 1, 3, 1));
}

// Ring elements at .. at + 3, wrapped by mask.
inline __m128 loadRing4(const float* ring, int32_t at, int32_t mask)
{
    if (at + 3 <= mask) return _mm_loadu_ps(ring + at);
    return _mm_setr_ps(ring[at], ring[(at + 1) & mask], ring[(at + 2) & mask], ring[(at + 3) & mask]);
}

// v into ring elements at .. at + 3, wrapped by mask.
inline void storeRing4(float* ring, int32_t at, int32_t mask, __m128 v)
{
    if (at + 3 <= mask) {
        _mm_storeu_ps(ring + at, v);
        return;
    }
    alignas(16) float lanes[4];
    _mm_store_ps(lanes, v);
    for (int i = 0; i < 4; ++i) ring[(at + i) & mask] = lanes[i];
}

// The positions i .. i + 3 as floats.
inline __m128 positions4(int32_t i) { return _mm_cvtepi32_ps(_mm_setr_epi32(i, i + 1, i + 2, i + 3)); }

// Four frame positions x split for linear interpolation: inside where
// x < N (never for NaN), whole = trunc(x) and fraction = x - whole.
struct FramePoints {
    __m128 inside;
    __m128i whole;
    __m128 fraction;
};

inline FramePoints framePoints(__m128 x, __m128 frameEnd)
{
    FramePoints p;
    p.inside = _mm_cmplt_ps(x, frameEnd);
    const __m128 xInside = _mm_and_ps(x, p.inside); // positions beyond the frame read element 0, unused
    p.whole = _mm_cvttps_epi32(xInside);
    p.fraction = _mm_sub_ps(xInside, _mm_cvtepi32_ps(p.whole));
    return p;
}

// a + (b - a) * fraction, the operations of the one-by-one loops.
inline __m128 interpolate(__m128 a, __m128 b, __m128 fraction)
{
    return _mm_add_ps(a, _mm_mul_ps(_mm_sub_ps(b, a), fraction));
}

// Where inside: sample; elsewhere kept.
inline __m128 insideOr(__m128 inside, __m128 sample, __m128 kept)
{
    return _mm_or_ps(_mm_and_ps(inside, sample), _mm_andnot_ps(inside, kept));
}
#endif

// What the analysis step reads and writes (ShifterVoice::analysisStep).
struct RingFrames {
    int32_t n, mask, oldest;
    const float* window;
    const float* ratios;
    float lead;
    int32_t stride; // frame position q reads position q * stride of the span
    const float* rings[2];
    float* frames[2];
};

// Pitching up: frame[i] = ring[oldest + i] * window[i].
void windowRing(const RingFrames& f, int ch)
{
    const float* ring = f.rings[ch];
    float* frame = f.frames[ch];
    int32_t i = 0;
#if SONDREL_SIMD_SSE
    for (; i + 4 <= f.n; i += 4) {
        const __m128 x = loadRing4(ring, (f.oldest + i) & f.mask, f.mask);
        _mm_store_ps(frame + i, _mm_mul_ps(x, _mm_load_ps(f.window + i)));
    }
#endif
    for (; i < f.n; ++i) frame[i] = ring[(f.oldest + i) & f.mask] * f.window[i];
}

// Pitching down, frame position q (span position i = q * stride) of C
// channels: x = i * ratio + lead, the ring
// read there by linear interpolation (the newest sample held), 0 from x = N.
template <int C>
void stretchRingOneByOne(const RingFrames& f, int32_t from, int32_t to)
{
    const float frameEnd = static_cast<float>(f.n);
    for (int32_t q = from; q < to; ++q) {
        const int32_t i = q * f.stride;
        const float x = static_cast<float>(i) * f.ratios[(f.oldest + i) & f.mask] + f.lead;
        if (!(x < frameEnd)) {
            for (int ch = 0; ch < C; ++ch) f.frames[ch][q] = 0.0f;
            continue;
        }
        const int32_t k = static_cast<int32_t>(x);
        const float fraction = x - static_cast<float>(k);
        const int32_t at = (f.oldest + k) & f.mask;
        // The newest sample has no successor in the ring: hold it.
        const int32_t next = k + 1 < f.n ? (at + 1) & f.mask : at;
        for (int ch = 0; ch < C; ++ch) {
            const float a = f.rings[ch][at], b = f.rings[ch][next];
            f.frames[ch][q] = (a + (b - a) * fraction) * f.window[i];
        }
    }
}

// The same, four positions at a time with the positions shared by the
// channels; every lane does the operations of the loop above in its order.
template <int C>
void stretchRing(const RingFrames& f)
{
    int32_t i = 0;
#if SONDREL_SIMD_SSE
    const __m128 frameEnd = _mm_set1_ps(static_cast<float>(f.n));
    const __m128 lead = _mm_set1_ps(f.lead);
    const __m128i mask = _mm_set1_epi32(f.mask), oldest = _mm_set1_epi32(f.oldest);
    const __m128i one = _mm_set1_epi32(1), last = _mm_set1_epi32(f.n - 1);
    for (; i + 4 <= f.n; i += 4) {
        const __m128 ratio = loadRing4(f.ratios, (f.oldest + i) & f.mask, f.mask);
        const FramePoints x = framePoints(_mm_add_ps(_mm_mul_ps(positions4(i), ratio), lead), frameEnd);
        const __m128i k = x.whole;
        const __m128i at = _mm_and_si128(_mm_add_epi32(k, oldest), mask);
        // k + 1 < N: the successor, else the sample itself
        const __m128i hasNext = _mm_cmplt_epi32(k, last);
        const __m128i next = _mm_and_si128(_mm_add_epi32(at, _mm_and_si128(one, hasNext)), mask);
        alignas(16) int32_t a4[4], b4[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(a4), at);
        _mm_store_si128(reinterpret_cast<__m128i*>(b4), next);
        // Where every successor is the next element of the ring, each pair is one 8-byte load.
        const bool pairs = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(next, _mm_add_epi32(at, one)))) == 15;
        const __m128 window = _mm_load_ps(f.window + i);
        for (int ch = 0; ch < C; ++ch) {
            const float* ring = f.rings[ch];
            __m128 a, b;
            if (pairs) neighbours(ring, a4, a, b);
            else {
                a = _mm_setr_ps(ring[a4[0]], ring[a4[1]], ring[a4[2]], ring[a4[3]]);
                b = _mm_setr_ps(ring[b4[0]], ring[b4[1]], ring[b4[2]], ring[b4[3]]);
            }
            const __m128 y = _mm_mul_ps(interpolate(a, b, x.fraction), window);
            _mm_store_ps(f.frames[ch] + i, _mm_and_ps(y, x.inside));
        }
    }
#endif
    stretchRingOneByOne<C>(f, i, f.n);
}

// What the overlap-adds read and write (ShifterVoice::synthesisStep): the
// frames of both bands, their windows, the ratios recorded for the frame's
// samples and the output rings. lag and windowStep serve pitching up only.
struct SynthesisFrames {
    const float* ratios;
    int32_t ratioMask, first;
    const float* lowWindow;
    const float* highWindow;
    int32_t n, length, ringMask, base;
    float lag, windowStep;
    float* rings[2];
    const float* lows[2];
    const float* highs[2];
};

// Frame positions j = from .. to - 1 of C channels: each output sample gets
// the low band's share (added to what the ring holds when Add, stored
// otherwise) and the high band's after it. w is the window position,
// carried from one range to the next.
template <int C, bool Add>
void compressFramesOneByOne(const SynthesisFrames& f, int32_t from, int32_t to, float& w)
{
    const float frameEnd = static_cast<float>(f.n);
    float position = w;
    for (int32_t j = from; j < to; ++j) {
        const float x = (static_cast<float>(j) + f.lag) * f.ratios[(f.first + j) & f.ratioMask];
        const int32_t at = (f.base + j) & f.ringMask;
        if (x < frameEnd) {
            // Linear interpolation at x, 0 <= x < N; element N of a frame is 0.
            const int32_t k = static_cast<int32_t>(x);
            const float fraction = x - static_cast<float>(k);
            const int32_t m = std::min(static_cast<int32_t>(position), f.n); // element N of a window is 0
            const float lowWindow = f.lowWindow[m], highWindow = f.highWindow[m];
            for (int ch = 0; ch < C; ++ch) {
                const float* low = f.lows[ch];
                const float* high = f.highs[ch];
                const float lowPart = (low[k] + (low[k + 1] - low[k]) * fraction) * lowWindow;
                const float highPart = (high[k] + (high[k + 1] - high[k]) * fraction) * highWindow;
                float& sample = f.rings[ch][at];
                sample = (Add ? sample + lowPart : lowPart) + highPart;
            }
        } else if (!Add) {
            for (int ch = 0; ch < C; ++ch) f.rings[ch][at] = 0.0f;
        }
        position += f.windowStep;
    }
    w = position;
}

#if SONDREL_SIMD_SSE
// The same, four frame positions at a time: every lane does the operations
// of one position in the same order, so the sums are those of the loop
// above. The window positions still advance one addition after the other.
template <int C, bool Add>
void compressFrames(const SynthesisFrames& f, int32_t from, int32_t to, float& w)
{
    const __m128 frameEnd = _mm_set1_ps(static_cast<float>(f.n));
    const __m128 lag = _mm_set1_ps(f.lag);
    float position = w;
    int32_t j = from;
    for (; j + 4 <= to; j += 4) {
        alignas(16) float lowWindow[4], highWindow[4];
        for (int i = 0; i < 4; ++i) {
            const int32_t m = std::min(static_cast<int32_t>(position), f.n); // element N of a window is 0
            lowWindow[i] = f.lowWindow[m];
            highWindow[i] = f.highWindow[m];
            position += f.windowStep;
        }
        const __m128 ratio = loadRing4(f.ratios, (f.first + j) & f.ratioMask, f.ratioMask);
        const FramePoints x = framePoints(_mm_mul_ps(_mm_add_ps(positions4(j), lag), ratio), frameEnd);
        alignas(16) int32_t k[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(k), x.whole);
        const __m128 lw = _mm_load_ps(lowWindow), hw = _mm_load_ps(highWindow);
        // The high band's window covers only the middle quarter of the
        // frame; elsewhere its share is a zero and is left out.
        const bool highBand = _mm_movemask_ps(_mm_cmpneq_ps(hw, _mm_setzero_ps())) != 0;
        const int32_t at = (f.base + j) & f.ringMask;
        for (int ch = 0; ch < C; ++ch) {
            __m128 a, b;
            neighbours(f.lows[ch], k, a, b);
            const __m128 lowPart = _mm_mul_ps(interpolate(a, b, x.fraction), lw);
            float* ring = f.rings[ch];
            const __m128 before = loadRing4(ring, at, f.ringMask);
            __m128 sample = Add ? _mm_add_ps(before, lowPart) : lowPart;
            if (highBand) {
                __m128 c, d;
                neighbours(f.highs[ch], k, c, d);
                sample = _mm_add_ps(sample, _mm_mul_ps(interpolate(c, d, x.fraction), hw));
            }
            // Outside the frame: an added position keeps what it held, a stored one becomes 0.
            const __m128 kept = Add ? before : _mm_setzero_ps();
            storeRing4(ring, at, f.ringMask, insideOr(x.inside, sample, kept));
        }
    }
    w = position;
    compressFramesOneByOne<C, Add>(f, j, to, w);
}
#else
template <int C, bool Add>
void compressFrames(const SynthesisFrames& f, int32_t from, int32_t to, float& w)
{
    compressFramesOneByOne<C, Add>(f, from, to, w);
}
#endif

// Frame positions j = from .. to - 1 of C channels, written back unchanged
// with the window position m = N*j/L: the low band's share (added when Add,
// stored otherwise), then the high band's.
template <int C, bool Add>
void writeFramesOneByOne(const SynthesisFrames& f, int32_t from, int32_t to)
{
    const float frameEnd = static_cast<float>(f.n);
    for (int32_t j = from; j < to; ++j) {
        const float x = static_cast<float>(j) * f.ratios[(f.first + j) & f.ratioMask];
        const int32_t at = (f.base + j) & f.ringMask;
        if (x < frameEnd) {
            const int32_t m = f.length == f.n ? j : static_cast<int32_t>((int64_t{f.n} * j) / f.length);
            const float lowWindow = f.lowWindow[m], highWindow = f.highWindow[m];
            for (int ch = 0; ch < C; ++ch) {
                const float lowPart = lowWindow * f.lows[ch][j];
                const float highPart = highWindow * f.highs[ch][j];
                float& sample = f.rings[ch][at];
                sample = (Add ? sample + lowPart : lowPart) + highPart;
            }
        } else if (!Add) {
            for (int ch = 0; ch < C; ++ch) f.rings[ch][at] = 0.0f;
        }
    }
}

// The same, four positions at a time where the frame is as long as the
// window (always so when pitching down); each lane keeps the order above.
template <int C, bool Add>
void writeFrames(const SynthesisFrames& f, int32_t from, int32_t to)
{
    int32_t j = from;
#if SONDREL_SIMD_SSE
    if (f.length == f.n) {
        const __m128 frameEnd = _mm_set1_ps(static_cast<float>(f.n));
        for (; j < to && (j & 3) != 0; ++j) writeFramesOneByOne<C, Add>(f, j, j + 1);
        for (; j + 4 <= to; j += 4) {
            const __m128 ratio = loadRing4(f.ratios, (f.first + j) & f.ratioMask, f.ratioMask);
            const __m128 inside = _mm_cmplt_ps(_mm_mul_ps(positions4(j), ratio), frameEnd);
            const __m128 lw = _mm_load_ps(f.lowWindow + j), hw = _mm_load_ps(f.highWindow + j);
            const int32_t at = (f.base + j) & f.ringMask;
            for (int ch = 0; ch < C; ++ch) {
                const __m128 lowPart = _mm_mul_ps(lw, _mm_load_ps(f.lows[ch] + j));
                const __m128 highPart = _mm_mul_ps(hw, _mm_load_ps(f.highs[ch] + j));
                float* ring = f.rings[ch];
                const __m128 before = loadRing4(ring, at, f.ringMask);
                const __m128 sample = _mm_add_ps(Add ? _mm_add_ps(before, lowPart) : lowPart, highPart);
                // Outside the frame: an added position keeps what it held, a stored one becomes 0.
                const __m128 kept = Add ? before : _mm_setzero_ps();
                storeRing4(ring, at, f.ringMask, insideOr(inside, sample, kept));
            }
        }
    }
#endif
    writeFramesOneByOne<C, Add>(f, j, to);
}

} // namespace

void ShifterVoice::processFrame(const float* in, float* out, int32_t count)
{
    if (!ready) return;
    ratioHistory[inputPos] = targetRatio;
    // A channel that rejoins still holds what it had when it left.
    if (count > channels) restartChannel(1);
    channels = count;
    for (int32_t ch = 0; ch < channels; ++ch) {
        inputRing[ch][inputPos] = in[ch];
        out[ch] = outputRing[ch][(outputPos - fftSize) & outputMask];
    }
    inputPos = (inputPos + 1) & inputMask;
    outputPos = (outputPos + 1) & outputMask;
    analysisCount += 1;
    if (analysisCount >= analysisHop) {
        startAnalysisInterval();
        analysisStep();
    }
    synthesisCount += 1;
    if (synthesisCount >= synthesisHop) {
        startSynthesisInterval();
        synthesisStep();
    }
}

// An analysis step runs at the whole sample at or before its exact place;
// the frame is read analysisLead samples later than the step's own sample.
void ShifterVoice::startAnalysisInterval()
{
    analysisLead = unitOffset(static_cast<double>(analysisLead) + analysisStride - analysisCount);
    analysisCount = 0;
    planAnalysisHop();
}

void ShifterVoice::planAnalysisHop()
{
    const double next = std::floor(static_cast<double>(analysisLead) + analysisStride);
    analysisHop = next >= 1.0 ? static_cast<int32_t>(std::min(next, 1073741824.0)) : 1;
    if (currentRatio >= 1.0f && analysisStride == static_cast<double>(fftSize / 8))
        analysisHop += gridCorrection(analysisCount);
}

int32_t ShifterVoice::gridCorrection(int32_t since) const
{
    if (fftSize < kGridFrom) return 0;
    const int32_t hop = fftSize / 8; // a power of two, so the clock may wrap
    const int32_t offset = static_cast<int32_t>((gridClock - static_cast<uint32_t>(since)) % static_cast<uint32_t>(hop));
    const int32_t most = fftSize / 4096;
    // The step ran `offset` frames after a grid place: the next one comes
    // early to meet the following place, or late to meet the one after.
    if (offset == 0) return 0;
    return offset < hop / 2 ? -std::min(offset, most) : std::min(hop - offset, most);
}

// A synthesis step runs at the whole sample at or after its exact place; the
// frame is written as if it had started synthesisLag samples earlier. The
// frame's added part ends where the previous frame ended.
void ShifterVoice::startSynthesisInterval()
{
    synthesisLag = unitOffset(static_cast<double>(synthesisLag) + synthesisCount - synthesisStride);
    overlapLength = std::max<int32_t>(0, synthesisLength - synthesisCount);
    synthesisCount = 0;
}

void ShifterVoice::planSynthesisHop()
{
    const double next = std::ceil(synthesisStride - static_cast<double>(synthesisLag));
    synthesisHop = next >= 1.0 ? static_cast<int32_t>(std::min(next, 1073741824.0)) : 1;
    if (currentRatio <= 1.0f && synthesisStride == static_cast<double>(fftSize / 8))
        synthesisHop += gridCorrection(synthesisCount);
    overlapLength = std::max<int32_t>(0, synthesisLength - synthesisHop);
}

// Fills the analysis frame from the oldest samples of the input ring: the
// whole ring when pitching up, its oldest N*r samples stretched to N when
// pitching down (each position with the ratio recorded for that sample, the
// whole frame analysisLead samples later).
void ShifterVoice::analysisStep()
{
    const int32_t count = channels < 2 ? 1 : 2;
    // A shortened analysis (M < N points, pitching down) fills highFrame,
    // which only the synthesis steps use otherwise, with every (N/M)-th
    // sample of the frame.
    const int32_t m = currentRatio >= 1.0f ? fftSize : std::min(analysisSize, fftSize);
    RingFrames frames{};
    frames.n = fftSize;
    frames.mask = inputMask;
    frames.oldest = inputPos & inputMask; // inputPos - N, wrapped
    frames.window = analysisWindow;
    frames.ratios = ratioHistory;
    frames.lead = analysisLead;
    frames.stride = fftSize / m;
    for (int32_t ch = 0; ch < count; ++ch) {
        frames.rings[ch] = inputRing[ch];
        frames.frames[ch] = m < fftSize ? highFrame[ch] : lowFrame[ch];
    }
    if (currentRatio >= 1.0f) {
        for (int32_t ch = 0; ch < channels; ++ch) windowRing(frames, ch);
    } else if (m < fftSize) {
        if (count == 2) stretchRingOneByOne<2>(frames, 0, m);
        else stretchRingOneByOne<1>(frames, 0, m);
    } else if (count == 2) {
        stretchRing<2>(frames);
    } else {
        stretchRing<1>(frames);
    }
    if (m < fftSize) analyseShortFrames(m);
    else analyseFrames();
    for (int32_t ch = 0; ch < channels; ++ch) computePhaseSteps(ch);
    if (formantRatio != 1.0f) correctFormants();
    appliedFormantRatio = formantRatio;
}

// The M-point spectra of the sampled frames in highFrame, scaled by N/M
// (the sum over every (N/M)-th sample of a frame) and put into lowFrame in
// the bin layout of N points: bins 0 .. M/2 - 1, which hold every active bin.
// Then the magnitudes and onsets as after a full analysis.
void ShifterVoice::analyseShortFrames(int32_t m)
{
    const Fht* transform = shortFht[log2Of(m)];
    const int32_t half = m / 2, h = halfSize;
    const float scale = static_cast<float>(fftSize / m);
    for (int32_t ch = 0; ch < channels; ++ch) {
        float* spectrum = highFrame[ch];
        float* frame = lowFrame[ch];
        transform->forward(spectrum);
        for (int32_t k = 0; k < half; ++k) {
            frame[k] = spectrum[k] * scale;
            frame[h + k] = spectrum[half + k] * scale;
        }
    }
    measureBins();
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
    highBandHeard = highBandReachesOutput();
    for (int32_t ch = 0; ch < channels; ++ch) synthesizeFrames(ch);

    // One pass over the frame positions serves both channels and both bands:
    // each output sample gets the low band's share first and the high band's
    // after it, as if the bands were added in separate passes.
    SynthesisFrames frames{};
    frames.ratios = ratioHistory;
    frames.ratioMask = inputMask;
    frames.lowWindow = analysisWindow;
    frames.highWindow = synthesisWindow;
    frames.n = n;
    frames.length = length;
    frames.ringMask = outputMask;
    frames.base = base;
    for (int32_t ch = 0; ch < 2; ++ch) {
        frames.rings[ch] = outputRing[ch];
        frames.lows[ch] = lowFrame[ch];
        frames.highs[ch] = highFrame[ch];
    }
    if (currentRatio >= 1.0f) {
        // Compress each frame to L samples; x_j follows the recorded ratios,
        // and both the frame and its window start synthesisLag samples early.
        frames.first = inputPos - length;
        frames.lag = synthesisLag;
        frames.windowStep = frameEnd / static_cast<float>(length);
        float w = frames.lag * frames.windowStep;
        const int32_t added = std::min(overlap, length);
        if (channels == 2) {
            compressFrames<2, true>(frames, 0, added, w);
            compressFrames<2, false>(frames, added, length, w);
        } else {
            compressFrames<1, true>(frames, 0, added, w);
            compressFrames<1, false>(frames, added, length, w);
        }
    } else {
        // Pitching down the frame is written back unchanged (L = N).
        frames.first = inputPos;
        const int32_t added = std::max<int32_t>(0, std::min(overlap, length));
        if (channels == 2) {
            writeFrames<2, true>(frames, 0, added);
            writeFrames<2, false>(frames, added, length);
        } else {
            writeFrames<1, true>(frames, 0, added);
            writeFrames<1, false>(frames, added, length);
        }
    }

    if (targetRatio != currentRatio) reconfigure();
    else planSynthesisHop();
}

// Pitching up, frame position j is read at x_j = (j + lag) * ratio_j and
// windowed at about (j + lag) * N / L; the high band's window is 0 below
// 3N/8, that is for j + lag below 3L/8. When every position from there on
// lies beyond the frame (x >= N) at the lowest ratio the frame reads, the
// high band adds nothing. The margins cover the single-precision positions.
bool ShifterVoice::highBandReachesOutput() const
{
    if (!(currentRatio >= 1.0f)) return true;
    const int32_t length = synthesisLength;
    const double firstWindowed = 0.375 * static_cast<double>(length) - 8.0; // in units of j + lag
    const double frameEnd = 1.001 * static_cast<double>(fftSize);
    if (!(firstWindowed > 0.0) || firstWindowed * static_cast<double>(currentRatio) < 0.5 * frameEnd) return true;
    float lowest = currentRatio;
    for (int32_t j = 0; j < length; ++j) lowest = std::min(lowest, ratioHistory[(inputPos - length + j) & inputMask]);
    return !(firstWindowed * static_cast<double>(lowest) >= frameEnd);
}

// Frame geometry for r = targetRatio (single-precision products, truncation
// toward zero). At N = 2048: r = 2 gives L 1024, hop 128, 512 bins; r = 0.5
// gives an analysis span of 1024 with hop 128 and 512 bins; r = 1.5 gives
// L 1365 with synthesis frames 170 2/3 samples apart (hops of 171 and 170).
void ShifterVoice::reconfigure()
{
    const float r = targetRatio;
    const int32_t n = fftSize;
    const int32_t oldLength = synthesisLength;
    const int32_t shortest = shortestFrame(n);
    // The fewest samples between steps: 31 at N = 2048 (0.7 ms at 44.1 kHz).
    const double shortestHop = static_cast<double>(frameCount(static_cast<float>(shortest) * kHopFraction));
    const double baseHop = static_cast<double>(n) * kHopFraction;
    int32_t length;
    analysisSize = n;
    if (r >= 1.0f) {
        length = std::max(shortest, frameCount((1.0f / r) * static_cast<float>(n)));
        activeBins = frameCount(static_cast<float>(baseBins) * (1.0f / r));
        // Analysis every N/8 samples, synthesis frames N/(8r) apart. Where
        // that would come below the shortest hop, the synthesis keeps the
        // shortest hop and the analyses space out by r times it instead.
        const double spacing = baseHop / static_cast<double>(r);
        if (spacing >= shortestHop) {
            synthesisStride = spacing;
            analysisStride = baseHop;
        } else {
            synthesisStride = shortestHop;
            analysisStride = shortestHop * static_cast<double>(r);
        }
    } else {
        length = n;
        activeBins = frameCount(static_cast<float>(baseBins) * r);
        analysisSize = shortAnalysisSize(n, r);
        // Synthesis every N/8 samples, analysis frames N*r/8 apart, but not
        // closer than the shortest span's hop (the pitch then no longer follows r).
        const double shortestAnalysisHop =
            static_cast<double>(frameCount(static_cast<float>(shortestSpan(n)) * kHopFraction));
        synthesisStride = baseHop;
        analysisStride = std::max(baseHop * static_cast<double>(r), shortestAnalysisHop);
        if (!(analysisStride >= shortestAnalysisHop)) analysisStride = shortestAnalysisHop; // NaN ratio
    }
    // A frame never extends beyond N samples or H bins, whatever the ratio.
    length = std::min(length, n);
    activeBins = std::min(activeBins, baseBins);
    synthesisLength = length;
    currentRatio = r;
    if (r == 1.0f) {
        // Whole-sample frame places: the output is the input delayed by exactly N.
        analysisLead = 0.0f;
        synthesisLag = 0.0f;
    }
    planAnalysisHop();
    planSynthesisHop();
    if (r == 1.0f) {
        // The next synthesis falls on the next analysis, as from the start,
        // so that each frame is written in the call it was analysed in.
        synthesisHop = std::max<int32_t>(1, analysisHop - analysisCount);
        overlapLength = std::max<int32_t>(0, synthesisLength - synthesisHop);
    }

    // Ring positions between the old and the new frame end would otherwise
    // keep samples of the previous pass.
    const int32_t base = outputPos - n;
    const int32_t from = std::min(oldLength, length), to = std::max(oldLength, length);
    for (int32_t ch = 0; ch < channels; ++ch)
        for (int32_t j = from; j < to; ++j) outputRing[ch][(base + j) & outputMask] = 0.0f;
}
