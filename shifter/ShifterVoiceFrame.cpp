// ShifterVoice frame work: magnitudes and onsets of each analysis, the phase
// advance per bin, and the resynthesis of the two bands. Bins are the pairs
// (element k, element H + k) of the Fht layout, treated as complex numbers;
// phases are carried as phasors and never unwrapped. Audio thread only.

#include "shifter/ShifterVoice.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "shifter/Fht.h"
#include "shifter/SimdFloat4.h"

namespace {

constexpr float kSilenceLevel = 1e-9f; // synthesis magnitudes at or below this count as silence

// activeBins rounded up to whole groups of four (H is a multiple of four).
inline int32_t roundedBins(int32_t bins) { return (bins + 3) & ~3; }

// Trailing zero bits of a non-zero word.
inline int32_t ctz64(uint64_t x) { return static_cast<int32_t>(__builtin_ctzll(x)); }

inline void clearFloats(float* p, int32_t count) { std::memset(p, 0, sizeof(float) * static_cast<std::size_t>(count)); }

// Bins of the low band that can be non-zero: those below the first zero of
// the taper (which falls from 1 to 0 and stays there) and below `bins`.
int32_t lowBandBins(const float* taper, int32_t bins)
{
    int32_t below = 0, above = std::max<int32_t>(bins, 0); // taper[below - 1] != 0 unless below is 0
    while (below < above) {
        const int32_t middle = below + (above - below) / 2;
        if (taper[middle] != 0.0f) below = middle + 1;
        else above = middle;
    }
    return below;
}

// The scaled and split spectrum synthesizeFrames writes: phasor times
// gain * source, the low band weighted by taper, the high band by 1 - taper.
struct BandOutputs {
    const float* source;
    const float* taper;
    float* lowRe;
    float* lowIm;
    float* highRe;
    float* highIm;
    float gain;
};

// Bins k .. k + 3 of the band outputs from the phasors x + jy; true when any
// of their magnitudes is above silence.
inline bool splitFourBins(const BandOutputs& o, int32_t k, simd::Float4 x, simd::Float4 y)
{
    using namespace simd;
    const Float4 a = splat(o.gain) * load(o.source + k);
    const bool heard = anyGreater(a, splat(kSilenceLevel));
    const Float4 t = load(o.taper + k), rest = splat(1.0f) - t;
    store(o.lowRe + k, x * a * t);
    store(o.lowIm + k, y * a * t);
    store(o.highRe + k, rest * (x * a));
    store(o.highIm + k, rest * (y * a));
    return heard;
}

BandOutputs bandOutputs(const float* source, const float* taper, float* low, float* high, int32_t h, float gain)
{
    return {source, taper, low, low + h, high, high + h, gain};
}

} // namespace

void ShifterVoice::analyseFrames()
{
    for (int32_t ch = 0; ch < channels; ++ch) fht->forward(lowFrame[ch]);
    measureBins();
}

// Magnitudes of the spectra in lowFrame, their sum over channels, its growth
// since the previous analysis, and the onsets it reveals.
void ShifterVoice::measureBins()
{
    using namespace simd;
    const int32_t h = halfSize;
    const int32_t bins4 = roundedBins(activeBins);
    const Float4 eps = splat(epsilon);
    for (int32_t ch = 0; ch < channels; ++ch) {
        const float* re = lowFrame[ch];
        const float* im = lowFrame[ch] + h;
        float* mag = magnitude[ch];
        for (int32_t k = 0; k < bins4; k += 4) {
            const Float4 c = load(re + k), d = load(im + k);
            const Float4 m = squareRoot(c * c + d * d + eps);
            store(mag + k, m);
            // The first channel's magnitude is the sum so far exactly (0 + m is m).
            store(growth + k, ch == 0 ? m : load(growth + k) + m);
        }
    }
    for (int32_t k = 0; k < bins4; k += 4) {
        const Float4 sum = load(growth + k);
        store(growth + k, sum / (load(prevMagnitudeSum + k) + eps));
        store(prevMagnitudeSum + k, sum);
    }
    int32_t k = 0;
#if SONDREL_SIMD_SSE
    const __m128i lastAge = _mm_set1_epi32(INT32_MAX), oneMore = _mm_set1_epi32(1);
    for (const int32_t grouped = std::max<int32_t>(activeBins, 0) & ~3; k < grouped; k += 4) {
        __m128i* age = reinterpret_cast<__m128i*>(onsetAge + k);
        const __m128i a = _mm_load_si128(age);
        const __m128i onset = _mm_castps_si128(_mm_cmpgt_ps(_mm_load_ps(growth + k), _mm_load_ps(onsetThreshold + k)));
        // a + 1, but a where it is INT32_MAX, and 0 at an onset
        const __m128i older = _mm_add_epi32(a, _mm_andnot_si128(_mm_cmpeq_epi32(a, lastAge), oneMore));
        _mm_store_si128(age, _mm_andnot_si128(onset, older));
    }
#endif
    for (; k < activeBins; ++k) {
        if (growth[k] > onsetThreshold[k]) onsetAge[k] = 0;
        else if (onsetAge[k] < INT32_MAX) onsetAge[k] += 1; // only zero / non-zero matters
    }
    spreadOnsets();
    findPartials();
}

// When a spectral peak has an onset at its top, the bins of its lobe become
// onsets too, so the whole lobe takes a fresh phase. Below peakSplitBin only
// strict peaks spread, and only upwards; from it up, any peak spreads both
// ways (but not below peakSplitBin).
void ShifterVoice::spreadOnsets()
{
    const float* s = prevMagnitudeSum;
    const float split = peakSplitBin;
    const int32_t bins = activeBins;
    // Bins without an onset only move the scans on: skip them four at a time.
    const int32_t* age = onsetAge;
    const int32_t readable = halfSize;
    auto nextOnset = [age, readable](int32_t i, int32_t limit) {
#if SONDREL_SIMD_SSE
        for (const int32_t last = std::min(limit, readable) - 4; i <= last; i += 4) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(age + i));
            const int zero = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(a, _mm_setzero_si128())));
            if (zero != 0) return i + static_cast<int32_t>(__builtin_ctz(static_cast<unsigned>(zero)));
        }
#endif
        while (i < limit && age[i] != 0) ++i;
        return i;
    };
    if (split > 2.0f) {
        int32_t below = static_cast<int32_t>(split); // the first bin from split up
        if (static_cast<float>(below) < split) below += 1;
        int32_t i = 2;
        while ((i = nextOnset(i, below)) < below) {
            if (onsetAge[i] == 0 && s[i - 2] < s[i - 1] && s[i - 1] < s[i] && s[i] > s[i + 1] && s[i + 1] > s[i + 2]) {
                int32_t j = i + 1;
                while (j < bins - 1 && s[j - 1] > s[j]) onsetAge[j++] = 0;
                i = j + 1;
            } else {
                i += 1;
            }
        }
    }
    // From split up, the bins that start a spread (an onset at a strict peak)
    // are marked first, as bit k of `starts`: a spread changes only bins the
    // scan has passed or then skips, so the marks stay true.
    const int32_t from = std::max<int32_t>(1, static_cast<int32_t>(split)), to = bins - 2;
    if (from >= to) return;
    uint64_t* starts = risingBits;
    for (int32_t w = from / 64; w * 64 < to; ++w) starts[w] = 0;
    int32_t k = from;
#if SONDREL_SIMD_SSE
    for (; k + 4 <= to; k += 4) { // reads s up to k + 4 <= bins - 2
        const __m128 here = _mm_loadu_ps(s + k);
        const __m128 peak = _mm_and_ps(_mm_cmpgt_ps(here, _mm_loadu_ps(s + k - 1)), _mm_cmpgt_ps(here, _mm_loadu_ps(s + k + 1)));
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(age + k));
        const __m128 onset = _mm_castsi128_ps(_mm_cmpeq_epi32(a, _mm_setzero_si128()));
        const uint64_t marks = static_cast<uint64_t>(_mm_movemask_ps(_mm_and_ps(peak, onset)));
        starts[k / 64] |= marks << (k % 64); // k % 4 == from % 4: four bits may straddle a word
        if (k % 64 > 60) starts[k / 64 + 1] |= marks >> (64 - k % 64);
    }
#endif
    for (; k < to; ++k)
        if (onsetAge[k] == 0 && s[k] > s[k - 1] && s[k] > s[k + 1]) starts[k / 64] |= uint64_t{1} << (k % 64);
    for (int32_t i = from; i < to;) {
        // the next marked bin at or after i
        int32_t w = i / 64;
        uint64_t bitsOfWord = starts[w] & (~uint64_t{0} << (i % 64));
        while (bitsOfWord == 0 && ++w * 64 < to) bitsOfWord = starts[w];
        if (bitsOfWord == 0) break;
        i = w * 64 + ctz64(bitsOfWord);
        if (i >= to) break;
        int32_t j = i - 1;
        while (static_cast<float>(j) >= split && s[j + 1] > s[j]) onsetAge[j--] = 0;
        j = i + 1;
        while (j < bins - 1 && s[j - 1] > s[j]) onsetAge[j++] = 0;
        i = j + 1;
    }
}

// Splits the active bins from bin 1 on into partials: from a valley of the
// magnitude sum up to a peak (plateaus climb on) and down to the next valley,
// which still belongs to the falling side. Bin 0, whose pair holds the DC and
// the Nyquist value rather than a phase, belongs to none. Only the synthesis
// at ratios other than 1 uses them.
void ShifterVoice::findPartials()
{
    partialCount = partialBins = 0;
    if (currentRatio == 1.0f) return;
    const float* s = prevMagnitudeSum;
    const int32_t bins = activeBins;
    if (bins < 2) return;
    // Bit k of `rising` tells that the sum rises (or stays) from bin k to k + 1;
    // a partial climbs while it is set and falls while it is clear.
    uint64_t* rising = risingBits;
    const int32_t words = (bins + 63) / 64;
    for (int32_t w = 0; w < words; ++w) {
        uint64_t bitsOfWord = 0;
        const int32_t from = w * 64, to = std::min(from + 64, bins - 1);
        int32_t k = from;
#if SONDREL_SIMD_SSE
        for (; k + 4 <= to; k += 4) { // s + k + 1 is unaligned; k + 4 <= bins - 1 keeps it inside
            const __m128 above = _mm_loadu_ps(s + k + 1), here = _mm_load_ps(s + k);
            bitsOfWord |= static_cast<uint64_t>(_mm_movemask_ps(_mm_cmpge_ps(above, here))) << (k - from);
        }
#endif
        for (; k < to; ++k) bitsOfWord |= static_cast<uint64_t>(s[k + 1] >= s[k]) << (k - from);
        rising[w] = bitsOfWord;
    }
    // Bit bins - 1 and those beyond are clear. From a partial's first bin
    // the sum climbs to the first clear bit, the peak, and falls to the
    // first set bit after it, the valley (or to bins - 1, the last bin). So
    // the peaks are the set-to-clear steps of the bits, and bin 1 when its
    // bit is clear; the valleys are the clear-to-set steps from bin 2 up (a
    // step at bin 1 lies below the first partial's peak). The partials
    // alternate with them: each has one peak, and each but the last one valley.
    int32_t count = 0, valleys = 0;
    uint64_t below = 0; // bit 63 of the previous word
    for (int32_t w = 0; w < words; ++w) {
        const uint64_t r = rising[w], previous = (r << 1) | below;
        below = r >> 63;
        uint64_t peaks = ~r & previous, ends = r & ~previous;
        if (w == 0) {
            peaks = (peaks & ~uint64_t{3}) | (~r & 2);
            ends &= ~uint64_t{3};
        }
        for (; peaks != 0; peaks &= peaks - 1) partialPeak[count++] = w * 64 + ctz64(peaks);
        for (; ends != 0; ends &= ends - 1) partialEnd[valleys++] = w * 64 + ctz64(ends) + 1;
    }
    if (count == 0) return; // cannot happen: bit bins - 1 is clear, so some climb ends
    partialEnd[count - 1] = bins; // the last partial falls to the last bin
    // Each bin's partial, eight at a time (the array has room beyond H): what
    // overshoots is the next partial's to overwrite, or lies beyond the bins.
    int32_t* slot = partialSlot;
    slot[0] = 0;
    for (int32_t i = 0, k = 1; i < count; k = partialEnd[i++]) {
        for (int32_t b = k; b < partialEnd[i]; b += 8)
            for (int32_t n = 0; n < 8; ++n) slot[b + n] = i + 1;
        slot[partialPeak[i]] = 0;
    }
    partialCount = count;
    partialBins = bins;
}

// Normalises the spectrum of channel ch to unit phasors (approximate
// reciprocal of the magnitude) and forms the phase advance since the last
// analysis; at an onset the current phasor itself is kept instead.
void ShifterVoice::computePhaseSteps(int32_t ch)
{
    using namespace simd;
    const int32_t h = halfSize;
    const int32_t bins4 = roundedBins(activeBins);
    float* re = lowFrame[ch];
    float* im = lowFrame[ch] + h;
    const float* mag = magnitude[ch];
    float* lastRe = lastPhasor[ch];
    float* lastIm = lastPhasor[ch] + h;
    float* stepRe = phaseStep[ch];
    float* stepIm = phaseStep[ch] + h;
    for (int32_t k = 0; k < bins4; k += 4) {
        const Float4 r = reciprocal(load(mag + k));
        const Float4 c = r * load(re + k), d = r * load(im + k);
        store(re + k, c);
        store(im + k, d);
        const Float4 p = load(lastRe + k), q = load(lastIm + k);
        const Mask4 onset = isZero(onsetAge + k);
        // (c + jd) times the conjugate of (p + jq)
        store(stepRe + k, select(onset, c, c * p + d * q));
        store(stepIm + k, select(onset, d, d * p - c * q));
        store(lastRe + k, c);
        store(lastIm + k, d);
    }
}

// Advances the synthesis phasor of every active bin by the latest phase step
// (at an onset it takes the current phasor instead); bins from activeBins on
// keep their phasors.
void ShifterVoice::advancePhasors(int32_t ch, int32_t from)
{
    const int32_t h = halfSize;
    float* synthRe = synthPhasor[ch];
    float* synthIm = synthPhasor[ch] + h;
    const float* stepRe = phaseStep[ch];
    const float* stepIm = phaseStep[ch] + h;
    const int32_t groupedBins = std::max<int32_t>(activeBins, 0) & ~3;
    {
        using namespace simd;
        for (int32_t k = from; k < groupedBins; k += 4) {
            const Float4 ox = load(synthRe + k), oy = load(synthIm + k), u = load(stepRe + k), v = load(stepIm + k);
            const Mask4 onset = isZero(onsetAge + k);
            store(synthRe + k, select(onset, u, ox * u - oy * v));
            store(synthIm + k, select(onset, v, oy * u + ox * v));
        }
    }
    for (int32_t k = std::max(groupedBins, from); k < activeBins; ++k) {
        if (onsetAge[k] == 0) {
            synthRe[k] = stepRe[k];
            synthIm[k] = stepIm[k];
        } else {
            const float ox = synthRe[k], oy = synthIm[k], u = stepRe[k], v = stepIm[k];
            synthRe[k] = ox * u - oy * v;
            synthIm[k] = oy * u + ox * v;
        }
    }
}

// Each bin advanced by its own phase step stays in step with its neighbours
// only while every synthesis follows one analysis. Otherwise the steps of a
// partial's bins, which differ wherever the partial is not steady (an attack,
// a glide), are applied more or fewer times than they were measured, and the
// bins drift apart by their difference times the surplus: the partial loses
// level for as long as it is held. So each bin of a partial takes its peak's
// synthesis phase plus its own analysed phase difference to the peak; a peak
// with an onset thereby renews its whole partial. The phasors are advanced,
// and the lowest bins split into the bands, in the same pass: the peaks'
// advanced phasors are formed first, as advancePhasors forms them.
int32_t ShifterVoice::advanceLockAndSplit(int32_t ch, bool& quiet)
{
    const int32_t h = halfSize, bins = activeBins;
    float* synthRe = synthPhasor[ch];
    float* synthIm = synthPhasor[ch] + h;
    const float* phasorRe = lastPhasor[ch];
    const float* phasorIm = lastPhasor[ch] + h;
    const float* stepRe = phaseStep[ch];
    const float* stepIm = phaseStep[ch] + h;
    // First each partial's rotation, from its peak's analysed to its
    // synthesis phasor, into its record (the peaks are read before any bin is
    // written, and no partial holds another's peak)...
    float* record = lockRecord;
    record[0] = record[1] = record[2] = record[3] = 0.0f;
    float locked;
    {
        const uint32_t allOnes = 0xffffffffu;
        std::memcpy(&locked, &allOnes, sizeof locked);
    }
    int32_t i = 0;
#if SONDREL_SIMD_SSE
    // Four partials at a time, each lane as the one-at-a-time body below.
    const __m128 quarter = _mm_set1_ps(0.25f);
    const __m128i binCount = _mm_set1_epi32(bins);
    for (; i + 4 <= partialCount; i += 4) {
        const int32_t* peak = partialPeak + i;
        auto gather = [peak](const float* p) { return _mm_setr_ps(p[peak[0]], p[peak[1]], p[peak[2]], p[peak[3]]); };
        const __m128 pr = gather(phasorRe), pi = gather(phasorIm), u = gather(stepRe), v = gather(stepIm);
        const __m128 ox = gather(synthRe), oy = gather(synthIm);
        const __m128i ages = _mm_setr_epi32(onsetAge[peak[0]], onsetAge[peak[1]], onsetAge[peak[2]], onsetAge[peak[3]]);
        const __m128 onset = _mm_castsi128_ps(_mm_cmpeq_epi32(ages, _mm_setzero_si128()));
        const __m128 xr = _mm_or_ps(_mm_and_ps(onset, u), _mm_andnot_ps(onset, _mm_sub_ps(_mm_mul_ps(ox, u), _mm_mul_ps(oy, v))));
        const __m128 xi = _mm_or_ps(_mm_and_ps(onset, v), _mm_andnot_ps(onset, _mm_add_ps(_mm_mul_ps(oy, u), _mm_mul_ps(ox, v))));
        const __m128 analysed = _mm_add_ps(_mm_mul_ps(pr, pr), _mm_mul_ps(pi, pi));
        const __m128 synthesised = _mm_add_ps(_mm_mul_ps(xr, xr), _mm_mul_ps(xi, xi));
        const __m128i inside = _mm_cmpgt_epi32(binCount, _mm_loadu_si128(reinterpret_cast<const __m128i*>(peak)));
        __m128 mask = _mm_and_ps(_mm_and_ps(_mm_cmpgt_ps(analysed, quarter), _mm_cmpgt_ps(synthesised, quarter)),
                                 _mm_castsi128_ps(inside));
        // Unlocked lanes divide by 1, so that no lane divides 0 by 0 (a host may unmask that exception).
        const __m128 divisor = _mm_or_ps(_mm_and_ps(mask, analysed), _mm_andnot_ps(mask, _mm_set1_ps(1.0f)));
        __m128 rr = _mm_and_ps(mask, _mm_div_ps(_mm_add_ps(_mm_mul_ps(xr, pr), _mm_mul_ps(xi, pi)), divisor));
        __m128 ri = _mm_and_ps(mask, _mm_div_ps(_mm_sub_ps(_mm_mul_ps(xi, pr), _mm_mul_ps(xr, pi)), divisor));
        __m128 zero = _mm_setzero_ps();
        _MM_TRANSPOSE4_PS(rr, ri, mask, zero);
        _mm_store_ps(record + 4 * (i + 1), rr);
        _mm_store_ps(record + 4 * (i + 2), ri);
        _mm_store_ps(record + 4 * (i + 3), mask);
        _mm_store_ps(record + 4 * (i + 4), zero);
    }
#endif
    for (; i < partialCount; ++i) {
        float* r = record + 4 * (i + 1);
        r[0] = r[1] = r[2] = r[3] = 0.0f;
        const int32_t peak = partialPeak[i];
        if (peak >= bins) continue; // partials of a wider analysis than the current geometry
        const float pr = phasorRe[peak], pi = phasorIm[peak];
        const float ox = synthRe[peak], oy = synthIm[peak], u = stepRe[peak], v = stepIm[peak];
        const bool onset = onsetAge[peak] == 0;
        const float xr = onset ? u : ox * u - oy * v, xi = onset ? v : oy * u + ox * v;
        const float analysed = pr * pr + pi * pi, synthesised = xr * xr + xi * xi;
        // A silent or cleared phasor carries no phase: such a partial keeps its own steps.
        if (!(analysed > 0.25f && synthesised > 0.25f)) continue;
        r[0] = (xr * pr + xi * pi) / analysed;
        r[1] = (xi * pr - xr * pi) / analysed;
        r[2] = locked;
    }
    // ...then, four bins at a time, every bin is advanced, and every bin of a
    // locked partial but its peak takes the rotation of its analysed phasor
    // instead (each lane with the operations of the one-at-a-time bodies);
    // the rest of the bins are advanced by advancePhasors and locked one by one.
    const int32_t lockedBins = std::min(bins, partialBins);
    const int32_t* slot = partialSlot;
    int32_t groupedBins = 0;
#if SONDREL_SIMD_SSE
    groupedBins = std::max<int32_t>(lockedBins, 0) & ~3;
    const BandOutputs out = bandOutputs(appliedFormantRatio == 1.0f ? magnitude[ch] : formantMagnitude[ch], bandTaper,
                                        lowFrame[ch], highFrame[ch], h, frameGain);
    bool heard = false;
    for (int32_t k = 0; k < groupedBins; k += 4) {
        __m128 rr = _mm_load_ps(record + 4 * slot[k]), ri = _mm_load_ps(record + 4 * slot[k + 1]);
        __m128 mask = _mm_load_ps(record + 4 * slot[k + 2]), unused = _mm_load_ps(record + 4 * slot[k + 3]);
        _MM_TRANSPOSE4_PS(rr, ri, mask, unused);
        const __m128 ox = _mm_load_ps(synthRe + k), oy = _mm_load_ps(synthIm + k);
        const __m128 u = _mm_load_ps(stepRe + k), v = _mm_load_ps(stepIm + k);
        const __m128 onset = _mm_castsi128_ps(
            _mm_cmpeq_epi32(_mm_load_si128(reinterpret_cast<const __m128i*>(onsetAge + k)), _mm_setzero_si128()));
        const __m128 xr = _mm_or_ps(_mm_and_ps(onset, u), _mm_andnot_ps(onset, _mm_sub_ps(_mm_mul_ps(ox, u), _mm_mul_ps(oy, v))));
        const __m128 xi = _mm_or_ps(_mm_and_ps(onset, v), _mm_andnot_ps(onset, _mm_add_ps(_mm_mul_ps(oy, u), _mm_mul_ps(ox, v))));
        const __m128 ar = _mm_load_ps(phasorRe + k), ai = _mm_load_ps(phasorIm + k);
        const __m128 yr = _mm_sub_ps(_mm_mul_ps(rr, ar), _mm_mul_ps(ri, ai));
        const __m128 yi = _mm_add_ps(_mm_mul_ps(rr, ai), _mm_mul_ps(ri, ar));
        const __m128 zr = _mm_or_ps(_mm_and_ps(mask, yr), _mm_andnot_ps(mask, xr));
        const __m128 zi = _mm_or_ps(_mm_and_ps(mask, yi), _mm_andnot_ps(mask, xi));
        _mm_store_ps(synthRe + k, zr);
        _mm_store_ps(synthIm + k, zi);
        heard |= splitFourBins(out, k, {zr}, {zi});
    }
    if (heard) quiet = false;
#endif
    advancePhasors(ch, groupedBins);
    for (int32_t k = groupedBins; k < lockedBins; ++k) {
        const float* r = record + 4 * slot[k];
        if (r[2] == 0.0f) continue; // unlocked: the all-ones mask is a NaN, never equal to 0
        const float ar = phasorRe[k], ai = phasorIm[k];
        synthRe[k] = r[0] * ar - r[1] * ai;
        synthIm[k] = r[0] * ai + r[1] * ar;
    }
    return groupedBins;
}

// Advances the synthesis phasors, scales them by the (plain or
// formant-corrected) magnitudes, splits them into the low and the high band
// by bandTaper, and transforms both bands back to time frames.
void ShifterVoice::synthesizeFrames(int32_t ch)
{
    const int32_t h = halfSize, n = fftSize;
    bool quiet = true;
    // At ratio 1 every synthesis follows one analysis and the phases come
    // out as analysed; otherwise the partials are held together (and the
    // lowest bins are split into the bands in the same pass).
    int32_t split = 0;
    if (currentRatio != 1.0f) split = advanceLockAndSplit(ch, quiet);
    else advancePhasors(ch, 0);
    const float* source = appliedFormantRatio == 1.0f ? magnitude[ch] : formantMagnitude[ch];
    float* lowRe = lowFrame[ch];
    float* lowIm = lowFrame[ch] + h;
    float* highRe = highFrame[ch];
    float* highIm = highFrame[ch] + h;
    const float* synthRe = synthPhasor[ch];
    const float* synthIm = synthPhasor[ch] + h;
    const float gain = frameGain;
    // Whole groups of four bins first, then the remaining active bins one by
    // one with the same operations.
    const int32_t groupedBins = std::max<int32_t>(activeBins, 0) & ~3;
    {
        const BandOutputs out = bandOutputs(source, bandTaper, lowFrame[ch], highFrame[ch], h, gain);
        bool heard = false;
        for (int32_t k = split; k < groupedBins; k += 4)
            heard |= splitFourBins(out, k, simd::load(synthRe + k), simd::load(synthIm + k));
        if (heard) quiet = false;
    }
    for (int32_t k = groupedBins; k < activeBins; ++k) {
        const float a = gain * source[k];
        if (quiet && a > kSilenceLevel) quiet = false;
        const float x = synthRe[k], y = synthIm[k];
        const float t = bandTaper[k];
        lowRe[k] = x * a * t;
        lowIm[k] = y * a * t;
        highRe[k] = (1.0f - t) * (x * a);
        highIm[k] = (1.0f - t) * (y * a);
    }
    silent = quiet;
    if (quiet) {
        clearFloats(magnitude[ch], h);
        clearFloats(phaseStep[ch], n);
        clearFloats(lowFrame[ch], n);
        clearFloats(highFrame[ch], n);
        clearFloats(synthPhasor[ch], n);
    }
    for (int32_t k = std::max<int32_t>(activeBins, 0); k < h; ++k) {
        lowRe[k] = lowIm[k] = 0.0f;
        highRe[k] = highIm[k] = 0.0f;
    }
    // The low band holds a few dozen bins: its inverse skips the first passes.
    fht->inverseLowBins(lowFrame[ch], lowBandBins(bandTaper, activeBins));
    if (highBandHeard) fht->inverse(highFrame[ch]); // else the overlap-add reads it only where its window is 0
}
