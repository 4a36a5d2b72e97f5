// The transform against a direct long-double Hartley sum, for every body.

#include "tests/fht/FhtOracle.h"
#include "tests/fht/FhtTolerances.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <tuple>

namespace fht_test {
namespace {

struct AccuracyCase {
    int32_t size;
    double bound;  // allowed max error / (rms of the exact output * log2 N)
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// AccuracyCase; failure messages then show the size instead of raw bytes.
void PrintTo(const AccuracyCase& c, std::ostream* out) { *out << "N=" << c.size; }

class FhtAccuracy : public ::testing::TestWithParam<std::tuple<Body, AccuracyCase>> {};

TEST_P(FhtAccuracy, MatchesDirectHartleySum)
{
    const Body body = std::get<0>(GetParam());
    const AccuracyCase c = std::get<1>(GetParam());
    // The seed depends on the size alone, so all bodies get the same signal for a given N and
    // their printed figures can be compared.
    const uint32_t seed = 0x5eed0000u + static_cast<uint32_t>(c.size);
    SCOPED_TRACE("seed " + std::to_string(seed));

    Fht fht;
    ASSERT_TRUE(fht.init(c.size));
    const std::vector<float> x = randomSignal(c.size, seed);
    const std::vector<long double> exact = naiveHartley(x);

    GuardedFrame frame(c.size);
    frame.load(x);
    (fht.*body.run)(frame.data());
    ASSERT_TRUE(frame.guardsIntact());

    // Rounding error grows with the size of the output and the number of stages, so the bound is
    // relative to both; N = 4096 contributes a factor of 12.
    const long double scale = rms(exact) * std::log2(static_cast<long double>(c.size));
    long double worst = 0.0L;
    int32_t worstIndex = 0;
    for (int32_t m = 0; m < c.size; ++m) {
        const long double error = std::fabs(static_cast<long double>(frame[m]) - exact[m]);
        if (error > worst) {
            worst = error;
            worstIndex = m;
        }
    }
    const double relative = static_cast<double>(worst / scale);
    // Printed on success too, in units of the single-precision epsilon, so that the margin left
    // under the bound can be seen.
    std::printf("[ figures  ] %s N=%d: max error %.3g at %d (rms of output %.4g), %.3g x eps x log2N x rms\n",
                body.name, c.size, static_cast<double>(worst), worstIndex, static_cast<double>(rms(exact)),
                relative / singleEpsilon);
    // Only the largest error is checked, which gives one message for the worst element instead of
    // up to N.
    EXPECT_LE(relative, c.bound) << "element " << worstIndex << ": " << frame[worstIndex] << " vs "
                                 << static_cast<double>(exact[worstIndex]);
}

// Three bodies times five sizes give 15 tests.
INSTANTIATE_TEST_SUITE_P(
    Sizes, FhtAccuracy,
    ::testing::Combine(::testing::ValuesIn(bodies),
                       ::testing::Values(AccuracyCase{16, smallSizeBound}, AccuracyCase{32, smallSizeBound},
                                         AccuracyCase{2048, largeSizeBound}, AccuracyCase{4096, largeSizeBound},
                                         AccuracyCase{8192, largeSizeBound})),
    [](const auto& p) {
        // Yields names such as sse_2048; GoogleTest needs them unique and made of letters, digits
        // and underscores.
        return std::string(std::get<0>(p.param).name) + "_" + std::to_string(std::get<1>(p.param).size);
    });

} // namespace
} // namespace fht_test
