// Properties of forward and inverse: round trip, known spectra, the bin
// layout, and agreement of the portable, SSE and AVX bodies.

#include "tests/fht/FhtOracle.h"
#include "tests/fht/FhtTolerances.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <utility>

namespace fht_test {
namespace {

constexpr long double pi = 3.141592653589793238462643383279502884L;

double log2Of(int32_t n) { return std::log2(static_cast<double>(n)); }

// Element-wise |actual - expected| <= bound, reporting the first failure
// with its index and both values.
void expectAllClose(const std::vector<float>& actual, const std::vector<double>& expected, double bound,
                    const std::string& what)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        if (!(std::fabs(actual[i] - expected[i]) <= bound)) {
            ADD_FAILURE() << what << ": element " << i << " is " << actual[i] << ", expected " << expected[i]
                          << " (bound " << bound << ")";
            return;
        }
    }
}

class FhtBySize : public ::testing::TestWithParam<int32_t> {};

TEST_P(FhtBySize, InverseOfForwardIsNTimesTheInput)
{
    const int32_t n = GetParam();
    const uint32_t seed = 0xf0f0u + static_cast<uint32_t>(n);
    SCOPED_TRACE("seed " + std::to_string(seed));
    Fht fht;
    ASSERT_TRUE(fht.init(n));
    const std::vector<float> x = randomSignal(n, seed);
    GuardedFrame frame(n);
    frame.load(x);
    fht.forward(frame.data());
    fht.inverse(frame.data());
    ASSERT_TRUE(frame.guardsIntact());

    std::vector<double> expected(x.begin(), x.end());
    for (double& e : expected) e *= n;
    // Two transforms; the values are about N times |x| <= N.
    expectAllClose(frame.values(), expected, 2.0 * largeSizeBound * log2Of(n) * n, "inverse(forward(x))");
}

TEST_P(FhtBySize, ImpulseAtZeroGivesOnes)
{
    const int32_t n = GetParam();
    Fht fht;
    ASSERT_TRUE(fht.init(n));
    GuardedFrame frame(n);
    frame.load(std::vector<float>(static_cast<std::size_t>(n), 0.0f));
    frame[0] = 1.0f;
    fht.forward(frame.data());
    expectAllClose(frame.values(), std::vector<double>(static_cast<std::size_t>(n), 1.0),
                   largeSizeBound * log2Of(n), "forward(impulse)");
}

TEST_P(FhtBySize, ConstantGoesToElementZero)
{
    const int32_t n = GetParam();
    const float c = -0.371f;
    Fht fht;
    ASSERT_TRUE(fht.init(n));
    GuardedFrame frame(n);
    frame.load(std::vector<float>(static_cast<std::size_t>(n), c));
    fht.forward(frame.data());
    std::vector<double> expected(static_cast<std::size_t>(n), 0.0);
    expected[0] = static_cast<double>(n) * c;
    expectAllClose(frame.values(), expected, largeSizeBound * log2Of(n) * n * std::fabs(c), "forward(constant)");
}

TEST_P(FhtBySize, AllBodiesAgreeBitForBit)
{
    const int32_t n = GetParam();
    const uint32_t seed = 0xb17u + static_cast<uint32_t>(n);
    SCOPED_TRACE("seed " + std::to_string(seed));
    Fht fht;
    ASSERT_TRUE(fht.init(n));
    // Magnitudes spread over 2^-12 .. 2^12, so that a change in the order of
    // any rounding shows in the low bits without one value swamping the rest.
    std::vector<float> x = randomSignal(n, seed);
    const std::vector<float> spread = randomSignal(n, seed + 1);
    for (int32_t i = 0; i < n; ++i) x[i] = std::ldexp(x[i], static_cast<int>(12.0f * spread[i]));
    GuardedFrame portable(n);
    portable.load(x);
    fht.transformPortable(portable.data());
    ASSERT_TRUE(portable.guardsIntact());
    for (const auto& [name, body] : {std::pair{"sse", &Fht::transformSse}, std::pair{"avx", &Fht::transformAvx},
                                     std::pair{"transform", &Fht::transform}}) {
        GuardedFrame other(n);
        other.load(x);
        (fht.*body)(other.data());
        ASSERT_TRUE(other.guardsIntact()) << name;
        for (int32_t i = 0; i < n; ++i) {
            ASSERT_EQ(std::memcmp(&portable[i], &other[i], sizeof(float)), 0)
                << name << ", element " << i << ": portable " << portable[i] << ", " << name << " " << other[i];
        }
    }
}

// All our targets are x86 with SSE2; a build that lost the SSE body would
// make the agreement test above compare the portable body with itself. The
// AVX body runs where the processor has AVX (as this one does, when it
// reports it), so the test compares it there.
TEST(FhtBodies, SseBodyIsCompiledInOnX86)
{
#if defined(__i386__) || defined(__x86_64__) || defined(_M_IX86) || defined(_M_X64)
    EXPECT_TRUE(Fht::hasSse());
#if defined(__GNUC__)
    EXPECT_EQ(Fht::hasAvx(), __builtin_cpu_supports("avx") != 0);
#endif
#else
    GTEST_SKIP() << "not an x86 build";
#endif
}

// A spectrum with only its lowest bins (and bin 0's Nyquist value) set, as
// the low band of the synthesis has: inverseLowBins gives the exact inverse
// to the rounding of a whole transform, at every size and at the edges of
// the bin counts it prunes for, and stays inside the array.
TEST(FhtLowBins, InverseOfAFewLowBinsIsExact)
{
    for (const int32_t n : {16, 32, 64, 256, 2048, 4096, 8192}) {
        for (const int32_t bins : {1, 2, 3, 4, 5, 8, 17, 34, 37, 63, Fht::kMostLowBins, Fht::kMostLowBins + 1}) {
            if (bins > n / 2) continue;
            const uint32_t seed = 0x10bu + static_cast<uint32_t>(n + bins);
            SCOPED_TRACE("n " + std::to_string(n) + ", bins " + std::to_string(bins) + ", seed " + std::to_string(seed));
            Fht fht;
            ASSERT_TRUE(fht.init(n));
            const int32_t h = n / 2;
            const std::vector<float> values = randomSignal(2 * bins + 1, seed);
            std::vector<float> spectrum(static_cast<std::size_t>(n), 0.0f), natural(spectrum);
            spectrum[h] = natural[h] = values[0];
            for (int32_t k = 0; k < bins; ++k) {
                spectrum[k] = natural[k] = values[1 + 2 * k];
                if (k > 0) spectrum[h + k] = natural[n - k] = values[2 + 2 * k];
            }
            GuardedFrame frame(n);
            frame.load(spectrum);
            fht.inverseLowBins(frame.data(), bins);
            ASSERT_TRUE(frame.guardsIntact());
            const std::vector<long double> exact = naiveHartley(natural);
            const std::vector<double> expected(exact.begin(), exact.end());
            expectAllClose(frame.values(), expected, largeSizeBound * log2Of(n) * static_cast<double>(rms(exact)) * 4.0,
                           "inverseLowBins");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(PowersOfTwo, FhtBySize,
                         ::testing::Values(16, 32, 64, 128, 256, 512, 1024, 2048, 4096, 8192, 16384, 32768));

struct CosineCase {
    int32_t size;
    int32_t bin;
};

class FhtCosine : public ::testing::TestWithParam<CosineCase> {};

TEST_P(FhtCosine, IntegerBinCosineGivesHalfNAtItsBinPair)
{
    const auto [n, f] = GetParam();
    std::vector<float> x(static_cast<std::size_t>(n));
    for (int32_t t = 0; t < n; ++t) {
        x[static_cast<std::size_t>(t)] =
            static_cast<float>(std::cos(2.0L * pi * static_cast<long double>((int64_t{t} * f) % n) / n));
    }
    Fht fht;
    ASSERT_TRUE(fht.init(n));
    GuardedFrame frame(n);
    frame.load(x);
    fht.forward(frame.data());
    std::vector<double> expected(static_cast<std::size_t>(n), 0.0);
    expected[static_cast<std::size_t>(f)] = n / 2.0;
    expected[static_cast<std::size_t>(n / 2 + f)] = n / 2.0;
    // Inputs carry a float rounding each, so the leakage into other bins is
    // of the order of eps * sqrt(N); log2 N * N/2 * eps covers it with room.
    expectAllClose(frame.values(), expected, largeSizeBound * log2Of(n) * n / 2.0, "forward(cosine)");
}

INSTANTIATE_TEST_SUITE_P(Bins, FhtCosine,
                         ::testing::Values(CosineCase{16, 1}, CosineCase{16, 7}, CosineCase{32, 3},
                                           CosineCase{32, 8}, CosineCase{2048, 1}, CosineCase{2048, 1023},
                                           CosineCase{4096, 441}, CosineCase{8192, 2048}, CosineCase{8192, 4095}),
                         [](const auto& p) {
                             return std::to_string(p.param.size) + "_bin" + std::to_string(p.param.bin);
                         });

// Each bin pair of forward() is (1 + j) times the Fourier coefficient.
TEST(FhtLayout, BinPairsAreOnePlusJTimesTheFourierCoefficients)
{
    for (const int32_t n : {16, 32, 256}) {
        const uint32_t seed = 0x1a70u + static_cast<uint32_t>(n);
        SCOPED_TRACE("N " + std::to_string(n) + ", seed " + std::to_string(seed));
        const std::vector<float> x = randomSignal(n, seed);
        std::vector<long double> re, im;
        naiveFourier(x, re, im);
        Fht fht;
        ASSERT_TRUE(fht.init(n));
        GuardedFrame frame(n);
        frame.load(x);
        fht.forward(frame.data());

        const int32_t h = n / 2;
        std::vector<double> expected(static_cast<std::size_t>(n));
        expected[0] = static_cast<double>(re[0]);  // DC
        expected[static_cast<std::size_t>(h)] = static_cast<double>(re[static_cast<std::size_t>(h)]);  // Nyquist
        for (int32_t k = 1; k < h; ++k) {
            const auto kk = static_cast<std::size_t>(k);
            expected[kk] = static_cast<double>(re[kk] - im[kk]);
            expected[kk + static_cast<std::size_t>(h)] = static_cast<double>(re[kk] + im[kk]);
        }
        expectAllClose(frame.values(), expected, largeSizeBound * log2Of(n) * std::sqrt(2.0 * n), "bin layout");
    }
}

} // namespace
} // namespace fht_test
