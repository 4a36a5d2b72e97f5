// The compile switches every target relies on.
#include <gtest/gtest.h>

#include <cfloat>
#include <cstdint>

TEST(BuildFlags, FloatingPointIsEvaluatedInItsOwnPrecision) {
    // 0 means float and double expressions are computed in their own type (SSE),
    // not in x87's 80-bit registers; the 32-bit build must match the 64-bit ones.
    EXPECT_EQ(FLT_EVAL_METHOD, 0);
    volatile float a = 16777216.0f; // 2^24
    volatile float b = 1.0f;
    volatile float sum = a + b;
    EXPECT_EQ(sum - a, 0.0f) << "float addition was carried in higher precision";
}

TEST(BuildFlags, LongDoubleIsWiderThanDoubleOnX86) {
#if defined(__i386__) || defined(__x86_64__)
    EXPECT_GT(LDBL_MANT_DIG, DBL_MANT_DIG) << "set-up values are computed in extended precision";
#endif
}
