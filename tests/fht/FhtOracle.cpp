/*
 * Provides the slow but accurate side of the transform tests: direct sums in long double,
 * repeatable input signals and a buffer that reveals stray writes. A test loads a signal into a
 * frame, runs a transform on the frame's data, checks the guards and compares the values with a
 * direct sum over the same signal. The table of bodies lets one test run each implementation
 * through a member pointer.
 */
#include "tests/fht/FhtOracle.h"

#include "shifter/AlignedAlloc.h"

#include <cmath>
#include <cstring>
#include <random>

namespace fht_test {

namespace {

constexpr long double pi = 3.141592653589793238462643383279502884L;
constexpr uint32_t canary = 0x7fa5a5a5u;  // a NaN pattern no transform produces

} // namespace

std::vector<long double> naiveHartley(const std::vector<float>& x)
{
    const std::size_t n = x.size();
    // cas of every multiple of 2 pi / N; n*m is reduced mod N, so the angles
    // stay exact.
    std::vector<long double> cas(n);
    for (std::size_t j = 0; j < n; ++j) {
        const long double angle = 2.0L * pi * static_cast<long double>(j) / static_cast<long double>(n);
        cas[j] = std::cos(angle) + std::sin(angle);
    }
    std::vector<long double> out(n, 0.0L);
    for (std::size_t m = 0; m < n; ++m) {
        long double sum = 0.0L;
        std::size_t index = 0;
        for (std::size_t k = 0; k < n; ++k) {
            // The index is k * m mod n, kept by addition. Both index and m are below n, so one
            // subtraction is enough: with n = 16 and m = 5 it runs 0, 5, 10, 15, 4.
            sum += static_cast<long double>(x[k]) * cas[index];
            index += m;
            if (index >= n) index -= n;
        }
        out[m] = sum;
    }
    return out;
}

void naiveFourier(const std::vector<float>& x, std::vector<long double>& re, std::vector<long double>& im)
{
    const std::size_t n = x.size();
    // For real input the bins above n/2 are complex conjugates of those below, so n/2 + 1 bins
    // hold everything.
    re.assign(n / 2 + 1, 0.0L);
    im.assign(n / 2 + 1, 0.0L);
    for (std::size_t k = 0; k <= n / 2; ++k) {
        for (std::size_t t = 0; t < n; ++t) {
            // Whole turns are removed in integers, before any rounding, so large products lose no
            // precision in the angle.
            const long double angle = 2.0L * pi * static_cast<long double>((t * k) % n) / static_cast<long double>(n);
            re[k] += static_cast<long double>(x[t]) * std::cos(angle);
            im[k] -= static_cast<long double>(x[t]) * std::sin(angle);
        }
    }
}

std::vector<float> randomSignal(int32_t n, uint32_t seed)
{
    // The standard fixes the generator's sequence but not how the distribution maps it to floats,
    // so a seed repeats a signal only within the same standard library.
    std::mt19937 generator(seed);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    std::vector<float> v(static_cast<std::size_t>(n));
    for (float& s : v) s = uniform(generator);
    return v;
}

long double rms(const std::vector<long double>& v)
{
    long double sum = 0.0L;
    for (long double e : v) sum += e * e;
    return std::sqrt(sum / static_cast<long double>(v.size()));
}

const Body bodies[3] = {
    {"portable", &Fht::transformPortable},
    {"sse", &Fht::transformSse},
    {"avx", &Fht::transformAvx},
};

GuardedFrame::GuardedFrame(int32_t size)
    : n(size), block(alignedArray<float>(static_cast<std::size_t>(size + 2 * guardFloats)))
{
    // The fill covers the data area as well, so a frame must be loaded before use. The pattern is
    // copied as bytes to keep its exact bits.
    for (int32_t i = 0; i < n + 2 * guardFloats; ++i) std::memcpy(block + i, &canary, sizeof canary);
}

GuardedFrame::~GuardedFrame() { alignedFree(block); }

void GuardedFrame::load(const std::vector<float>& v)
{
    // Copies exactly n floats, so v must hold at least that many.
    std::memcpy(data(), v.data(), static_cast<std::size_t>(n) * sizeof(float));
}

std::vector<float> GuardedFrame::values() const
{
    return std::vector<float>(block + guardFloats, block + guardFloats + n);
}

bool GuardedFrame::guardsIntact() const
{
    // Each pass checks one word on either side; with n = 16, i = 0 reads block[0] and block[24].
    // The words are compared as integers because a NaN is unequal even to itself.
    for (int32_t i = 0; i < guardFloats; ++i) {
        uint32_t before, after;
        std::memcpy(&before, block + i, sizeof before);
        std::memcpy(&after, block + guardFloats + n + i, sizeof after);
        if (before != canary || after != canary) return false;
    }
    return true;
}

} // namespace fht_test
