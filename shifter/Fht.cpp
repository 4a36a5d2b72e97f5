#include "shifter/Fht.h"

#include "shifter/AlignedAlloc.h"
#include "shifter/FhtPasses.h"
#include "shifter/SimdFloat4.h"

#include <cmath>
#include <utility>

namespace {

constexpr int32_t smallestSize = 16;
constexpr int32_t largestSize = 32768;  // the exchange table holds 16-bit indices

bool isSupportedSize(int32_t n)
{
    return n >= smallestSize && n <= largestSize && (n & (n - 1)) == 0;
}

int32_t log2Of(int32_t n)
{
    int32_t bits = 0;
    while ((int32_t{1} << bits) < n) ++bits;
    return bits;
}

// Exchange pairs (i, r) with r the bit reversal of i and i > r, in increasing
// i, from a counter that is incremented with its carry running downwards.
int32_t buildSwapPairs(int16_t* pairs, int32_t n)
{
    int32_t count = 0;
    int32_t r = 0;
    for (int32_t i = 1; i < n; ++i) {
        int32_t b = n / 2;
        r ^= b;
        while ((r & b) == 0) {
            b /= 2;
            r ^= b;
        }
        if (i > r) {
            pairs[2 * count] = static_cast<int16_t>(i);
            pairs[2 * count + 1] = static_cast<int16_t>(r);
            ++count;
        }
    }
    return count;
}

// The rotations of one pass's i = from .. entries in groups of `lanes`
// consecutive i, component-major (6 * lanes floats a group); returns the end
// of what it wrote.
float* groupRotations(const float* passTwiddles, int32_t entries, int32_t from, int32_t lanes, float* out)
{
    for (int32_t i = from; i <= entries; i += lanes) {
        for (int32_t lane = 0; lane < lanes; ++lane) {
            const float* w = passTwiddles + 6 * (i + lane - 1);
            for (int32_t c = 0; c < 6; ++c) out[lanes * c + lane] = w[c];
        }
        out += 6 * lanes;
    }
    return out;
}

// Rotations of every radix-4 pass, computed in long double from the
// single-precision pi/4 and stored as float: six per i (see Fht.h), and the
// same values regrouped by four for the SSE body.
void buildTwiddles(float* twiddles, float* grouped, int32_t n, int32_t firstSpan)
{
    const long double quarterPi = 0.7853982f;
    for (int32_t g = firstSpan; g <= n / 4; g *= 4) {
        const long double theta = quarterPi / static_cast<long double>(g / 2);
        const int32_t entries = fht_passes::entriesOfPass(g);
        for (int32_t i = 1; i <= entries; ++i) {
            float* w = twiddles + 6 * (i - 1);
            for (int32_t m = 1; m <= 3; ++m) {
                const long double angle = static_cast<long double>(m * i) * theta;
                w[2 * (m - 1)] = static_cast<float>(std::cos(angle));
                w[2 * (m - 1) + 1] = static_cast<float>(std::sin(angle));
            }
        }
        grouped = groupRotations(twiddles, entries, 4, 4, grouped);
        twiddles += 6 * entries;
    }
}

// Groups of eight starting at i = 8 of every pass of span 32 and up: 48
// floats each, component-major.
void buildOctetTwiddles(const float* twiddles, float* octets, int32_t n, int32_t firstSpan)
{
    for (int32_t g = firstSpan; g <= n / 4; g *= 4) {
        const int32_t entries = fht_passes::entriesOfPass(g);
        if (fht_passes::octetEntriesOfPass(g) > 0) octets = groupRotations(twiddles, entries, 8, 8, octets);
        twiddles += 6 * entries;
    }
}

// Hartley transforms of a unit impulse at the last of b inputs,
// cas(2*pi*(b-1)*k/b) = cos(2*pi*k/b) - sin(2*pi*k/b), for every block size
// b = firstBlock, 4 * firstBlock, .. n/4.
void buildLeafCas(float* table, int32_t n, int32_t firstBlock)
{
    const long double twoPi = 8.0L * std::atan(1.0L);
    for (int32_t b = firstBlock; b <= n / 4; b *= 4) {
        for (int32_t k = 0; k < b; ++k) {
            const long double angle = twoPi * static_cast<long double>(k) / static_cast<long double>(b);
            table[k] = static_cast<float>(std::cos(angle) - std::sin(angle));
        }
        table += b;
    }
}

std::size_t leafCasFloats(int32_t n, int32_t firstBlock)
{
    std::size_t floats = 0;
    for (int32_t b = firstBlock; b <= n / 4; b *= 4) floats += static_cast<std::size_t>(b);
    return floats;
}

} // namespace

Fht::~Fht() { release(); }

bool Fht::init(int32_t newSize)
{
    release();
    if (!isSupportedSize(newSize)) return false;

    const int32_t odd = log2Of(newSize) % 2;
    const int32_t firstSpan = 4 << odd;
    std::size_t twiddleFloats = 0;
    std::size_t groupedFloats = 0;
    std::size_t octetFloats = 0;
    for (int32_t g = firstSpan; g <= newSize / 4; g *= 4) {
        twiddleFloats += 6 * static_cast<std::size_t>(fht_passes::entriesOfPass(g));
        groupedFloats += 6 * static_cast<std::size_t>(fht_passes::groupedEntriesOfPass(g));
        octetFloats += 6 * static_cast<std::size_t>(fht_passes::octetEntriesOfPass(g));
    }

    // Fewer than N/2 exchanges exist; two 16-bit indices each.
    swapPairs = alignedArray<int16_t>(static_cast<std::size_t>(newSize));
    twiddles = alignedArray<float>(twiddleFloats);
    groupedTwiddles = alignedArray<float>(groupedFloats);
    leafCas = alignedArray<float>(leafCasFloats(newSize, firstSpan));
    octetTwiddles = alignedArray<float>(octetFloats + 1); // none below N = 128
    if (!swapPairs || !twiddles || !groupedTwiddles || !leafCas || !octetTwiddles) {
        release();  // frees whatever was obtained
        return false;
    }

    swapCount = buildSwapPairs(swapPairs, newSize);
    buildTwiddles(twiddles, groupedTwiddles, newSize, firstSpan);
    buildLeafCas(leafCas, newSize, firstSpan);
    buildOctetTwiddles(twiddles, octetTwiddles, newSize, firstSpan);
    oddFirstStage = odd;
    sqrt2 = std::sqrt(2.0f);
    size = newSize;
    return true;
}

// Frees whatever tables are held; while size is 0 the pointers are null
// except in the middle of a failing init.
void Fht::release()
{
    alignedFree(twiddles);
    alignedFree(swapPairs);
    alignedFree(groupedTwiddles);
    alignedFree(leafCas);
    alignedFree(octetTwiddles);
    twiddles = nullptr;
    swapPairs = nullptr;
    groupedTwiddles = nullptr;
    leafCas = nullptr;
    octetTwiddles = nullptr;
    swapCount = 0;
    size = 0;
}

void Fht::transformPortable(float* data) const
{
    if (size == 0) return;
    fht_passes::permute(data, swapPairs, swapCount);
    fht_passes::firstPass(data, size, oddFirstStage, sqrt2);
    passesPortable(data, 4 << oddFirstStage);
}

void Fht::passesPortable(float* data, int32_t fromSpan) const
{
    const int32_t n = size;
    const float* w = twiddles;
    for (int32_t g = 4 << oddFirstStage; g <= n / 4; g *= 4) {
        const int32_t entries = fht_passes::entriesOfPass(g);
        if (g < fromSpan) {
            w += 6 * entries;
            continue;
        }
        for (int32_t k = 0; k < n; k += 4 * g) fht_passes::edgeButterflies(data + k, g, sqrt2);
        for (int32_t i = 1; i <= entries; ++i, w += 6) {
            for (int32_t k = 0; k < n; k += 4 * g) fht_passes::butterfly(data + k, g, i, w);
        }
    }
}

void Fht::transform(float* data) const
{
    if (hasAvx()) {
        transformAvx(data);
    } else if (hasSse()) {
        transformSse(data);
    } else {
        transformPortable(data);
    }
}

namespace {

// Swaps element N - i with element H + i for i = 1 .. N/4 - 1, which reverses
// elements H + 1 .. N - 1 (the middle one, H + N/4, stays).
void reverseUpperHalf(float* data, int32_t n)
{
    const int32_t half = n / 2;
    int32_t i = 1;
#if SONDREL_SIMD_SSE
    // Four pairs at a time: elements H + i .. H + i + 3 against N - i - 3 .. N - i.
    for (; i + 4 <= n / 4; i += 4) {
        float* low = data + half + i;
        float* high = data + n - i - 3;
        const __m128 a = _mm_loadu_ps(low), b = _mm_loadu_ps(high);
        _mm_storeu_ps(low, _mm_shuffle_ps(b, b, _MM_SHUFFLE(0, 1, 2, 3)));
        _mm_storeu_ps(high, _mm_shuffle_ps(a, a, _MM_SHUFFLE(0, 1, 2, 3)));
    }
#endif
    for (; i < n / 4; ++i) std::swap(data[n - i], data[half + i]);
}

} // namespace

void Fht::forward(float* data) const
{
    if (size == 0) return;
    transform(data);
    reverseUpperHalf(data, size);
}

void Fht::inverse(float* data) const
{
    if (size == 0) return;
    reverseUpperHalf(data, size);
    transform(data);
}

// With bins B <= N/b, block j of b floats after the passes below span b
// holds the transform of size b of the inputs r + m * N/b (m = 0 .. b-1,
// r the bit reversal of j over log2(N/b) bits). Of those only m = 0 (the
// bin r < B), m = b/2 (for r = 0: the Nyquist value) and m = b - 1 (the bin
// N/b - r < B, stored at element H + N/b - r) can be non-zero, so the block
// is P + Q * cas(2*pi*(b-1)*k/b), with P +- the Nyquist value for r = 0.
void Fht::inverseLowBins(float* data, int32_t bins) const
{
    if (size == 0) return;
    const int32_t n = size, h = n / 2;
    const int32_t firstBlock = 4 << oddFirstStage;
    // The largest block size b with N/b >= bins, and where its table starts.
    int32_t b = 0;
    const float* cas = leafCas;
    for (int32_t g = firstBlock, offset = 0; g <= n / 4; offset += g, g *= 4) {
        if (n / g < bins) break;
        b = g;
        cas = leafCas + offset;
    }
    if (b == 0 || bins > kMostLowBins || bins < 1) {
        inverse(data);
        return;
    }
    const int32_t residues = n / b; // < 4 * bins
    float low[4 * kMostLowBins], mirrored[4 * kMostLowBins];
    for (int32_t r = 0; r < residues; ++r) {
        low[r] = r < bins ? data[r] : 0.0f;
        const int32_t d = residues - r;
        mirrored[r] = d < bins ? data[h + d] : 0.0f;
    }
    const float nyquist = data[h];
    // Block 0 (r = 0) holds the mean and the Nyquist value.
    for (int32_t k = 0; k < b; k += 2) {
        data[k] = low[0] + nyquist;
        data[k + 1] = low[0] - nyquist;
    }
    int32_t r = 0; // the bit reversal of j over log2(residues) bits, advanced by a reversed increment
    for (int32_t j = 1; j < residues; ++j) {
        int32_t bit = residues >> 1;
        for (; bit > 0 && (r & bit); bit >>= 1) r ^= bit;
        r |= bit;
        // b is a multiple of four and every block and table 16-byte aligned.
        float* block = data + j * b;
        const simd::Float4 p = simd::splat(low[r]), q = simd::splat(mirrored[r]);
        for (int32_t k = 0; k < b; k += 4) simd::store(block + k, p + q * simd::load(cas + k));
    }
    if (hasAvx()) passesAvx(data, b);
    else if (hasSse()) passesSse(data, b);
    else passesPortable(data, b);
}
