#include "shifter/Fht.h"

#include "shifter/AlignedAlloc.h"
#include "shifter/FhtPasses.h"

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
        // Group of four starting at i: 24 floats, component-major.
        for (int32_t i = 4; i <= entries; i += 4) {
            for (int32_t lane = 0; lane < 4; ++lane) {
                const float* w = twiddles + 6 * (i + lane - 1);
                for (int32_t c = 0; c < 6; ++c) grouped[4 * c + lane] = w[c];
            }
            grouped += 24;
        }
        twiddles += 6 * entries;
    }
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
    for (int32_t g = firstSpan; g <= newSize / 4; g *= 4) {
        twiddleFloats += 6 * static_cast<std::size_t>(fht_passes::entriesOfPass(g));
        groupedFloats += 6 * static_cast<std::size_t>(fht_passes::groupedEntriesOfPass(g));
    }

    // Fewer than N/2 exchanges exist; two 16-bit indices each.
    swapPairs = alignedArray<int16_t>(static_cast<std::size_t>(newSize));
    twiddles = alignedArray<float>(twiddleFloats);
    groupedTwiddles = alignedArray<float>(groupedFloats);
    if (!swapPairs || !twiddles || !groupedTwiddles) {
        release();  // frees whatever was obtained
        return false;
    }

    swapCount = buildSwapPairs(swapPairs, newSize);
    buildTwiddles(twiddles, groupedTwiddles, newSize, firstSpan);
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
    twiddles = nullptr;
    swapPairs = nullptr;
    groupedTwiddles = nullptr;
    swapCount = 0;
    size = 0;
}

void Fht::transformPortable(float* data) const
{
    if (size == 0) return;
    const int32_t n = size;
    fht_passes::permute(data, swapPairs, swapCount);
    fht_passes::firstPass(data, n, oddFirstStage, sqrt2);

    const float* w = twiddles;
    for (int32_t g = 4 << oddFirstStage; g <= n / 4; g *= 4) {
        for (int32_t k = 0; k < n; k += 4 * g) fht_passes::edgeButterflies(data + k, g, sqrt2);
        const int32_t entries = fht_passes::entriesOfPass(g);
        for (int32_t i = 1; i <= entries; ++i, w += 6) {
            for (int32_t k = 0; k < n; k += 4 * g) fht_passes::butterfly(data + k, g, i, w);
        }
    }
}

void Fht::transform(float* data) const
{
    if (hasSse()) {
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
    for (int32_t i = 1; i < n / 4; ++i) std::swap(data[n - i], data[half + i]);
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
