#pragma once
// Error bounds of the transform tests, all in one place. Errors are measured
// against exact (long double) results and scaled by the rms of the exact
// output times log2 N, the growth of rounding error in a radix-4/radix-2
// transform of single-precision values.

namespace fht_test {

constexpr double singleEpsilon = 1.0 / 16777216.0;  // 2^-24, half an ulp at 1.0

// N = 16 and 32: one or two passes, so only a few roundings per output; the
// worst element over nine seeds reached 1.05.
constexpr double smallSizeBound = 1.5 * singleEpsilon;
// N = 2048 .. 8192: the worst of thousands of elements reached 0.84 over nine
// seeds; a wrong rotation anywhere costs orders of magnitude more.
constexpr double largeSizeBound = 1.5 * singleEpsilon;

} // namespace fht_test
