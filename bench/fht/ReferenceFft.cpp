/*
 * Reorders the points in place by bit reversal, then combines them in butterfly passes of doubling
 * span, reading swap order and roots from the constructor's tables.
 */
#include "bench/fht/ReferenceFft.h"

#include <cmath>
#include <utility>

ReferenceFft::ReferenceFft(int32_t floats) : points(floats / 2), reversal(static_cast<std::size_t>(points))
{
    int32_t bits = 0;
    while ((1 << bits) < points) ++bits;
    for (int32_t i = 0; i < points; ++i) {
        int32_t r = 0;
        // With 8 points bits is 3, so i = 1 (001) gives r = 4 (100).
        for (int32_t b = 0; b < bits; ++b) r |= ((i >> b) & 1) << (bits - 1 - b);
        reversal[static_cast<std::size_t>(i)] = r;
    }
    const double pi = 3.14159265358979323846;
    for (int32_t k = 0; k < points / 2; ++k) {
        const double angle = -2.0 * pi * k / points;
        roots.push_back(static_cast<float>(std::cos(angle)));
        roots.push_back(static_cast<float>(std::sin(angle)));
    }
}

void ReferenceFft::forward(float* z) const
{
    for (int32_t i = 0; i < points; ++i) {
        const int32_t r = reversal[static_cast<std::size_t>(i)];
        // Reversal is its own inverse, so without this test the second visit would undo the swap.
        if (i < r) {
            std::swap(z[2 * i], z[2 * r]);
            std::swap(z[2 * i + 1], z[2 * r + 1]);
        }
    }
    for (int32_t half = 1; half < points; half *= 2) {
        // One root table serves every pass: with 8 points, half = 2 gives step 2, so j = 1 reads
        // root 2, which is -i.
        const int32_t step = points / (2 * half);
        for (int32_t start = 0; start < points; start += 2 * half) {
            for (int32_t j = 0; j < half; ++j) {
                const float wr = roots[static_cast<std::size_t>(2 * j * step)];
                const float wi = roots[static_cast<std::size_t>(2 * j * step + 1)];
                float* a = z + 2 * (start + j);
                float* b = a + 2 * half;
                const float br = b[0] * wr - b[1] * wi;
                const float bi = b[0] * wi + b[1] * wr;
                // b is written first because both results need the old a.
                b[0] = a[0] - br;
                b[1] = a[1] - bi;
                a[0] += br;
                a[1] += bi;
            }
        }
    }
}
