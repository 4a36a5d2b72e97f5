#include "ExtendedPower.h"

namespace {

constexpr int kMaxTerms = 400;

// ln x = 2·atanh(u) with u = (x − 1)/(x + 1): for x near 1, u is tiny and the
// odd series converges in a few terms.
long double logNearOne(long double x) {
    const long double u = (x - 1.0L) / (x + 1.0L);
    const long double u2 = u * u;
    long double power = u;
    long double sum = 0.0L;
    for (int k = 0; k < kMaxTerms; ++k) {
        const long double term = power / static_cast<long double>(2 * k + 1);
        const long double next = sum + term;
        if (next == sum)
            break;
        sum = next;
        power *= u2;
    }
    return 2.0L * sum;
}

// e^z for z >= 0 by its Taylor series; every term is positive, so no
// cancellation.
long double expNonNegative(long double z) {
    long double term = 1.0L;
    long double sum = 1.0L;
    for (int n = 1; n < kMaxTerms; ++n) {
        term = term * z / static_cast<long double>(n);
        const long double next = sum + term;
        if (next == sum)
            break;
        sum = next;
    }
    return sum;
}

} // namespace

double powerNearOne(double x, double y) {
    if (y == 0.0)
        return 1.0;
    if (y == 1.0)
        return x;
    const long double exponent = static_cast<long double>(y) * logNearOne(static_cast<long double>(x));
    if (!(exponent == exponent))
        return exponent; // NaN in, NaN out
    const long double result = exponent >= 0.0L ? expNonNegative(exponent) : 1.0L / expNonNegative(-exponent);
    return static_cast<double>(result);
}
