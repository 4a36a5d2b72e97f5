#pragma once
// The stages of Fht::transform shared by its portable and SSE bodies
// (internal to the shifter library). Each function works in place on a block
// of the data; `a` points at the block start. The operation order inside each
// formula is fixed: both bodies must round identically.

#include <cstdint>
#include <utility>

namespace fht_passes {

// Bit-reversal permutation from the (i, j) exchange table.
inline void permute(float* a, const int16_t* pairs, int32_t count)
{
    for (int32_t p = 0; p < count; ++p) {
        std::swap(a[pairs[2 * p]], a[pairs[2 * p + 1]]);
    }
}

// The butterflies below are written for any element type V with +, - and *
// (float, or four lanes of floats from four blocks in the SSE body).

// Four-point Hartley butterfly on a[0], a[s], a[2s], a[3s].
template <typename V>
inline void butterfly4(V* a, int32_t s)
{
    const V x0 = a[0], x1 = a[s], x2 = a[2 * s], x3 = a[3 * s];
    a[0] = (x0 + x1) + (x2 + x3);
    a[s] = (x0 - x1) + (x2 - x3);
    a[2 * s] = (x0 + x1) - (x2 + x3);
    a[3 * s] = (x0 - x1) - (x2 - x3);
}

// Eight-point first pass (log2 N odd) on a[0 .. 7].
template <typename V>
inline void butterfly8(V* a, V sqrt2)
{
    const V r0 = a[0], s0 = a[1], r1 = a[2], s1 = a[3];
    const V r2 = a[4], s2 = a[5], r3 = a[6], s3 = a[7];
    const V P = r0 + s0, Q = r1 + s1, R = r2 + s2, S = r3 + s3;
    const V p = r0 - s0, q = r1 - s1;
    a[0] = P + Q + R + S;
    a[4] = (P + Q) - (R + S);
    a[2] = (P - Q) + (R - S);
    a[6] = (P - Q) - (R - S);
    const V v2 = sqrt2 * (r2 - s2), v3 = sqrt2 * (r3 - s3);
    a[1] = (p + q) + v2;
    a[5] = (p + q) - v2;
    a[3] = (p - q) + v3;
    a[7] = (p - q) - v3;
}

// First pass over all blocks of 4d elements.
inline void firstPass(float* a, int32_t n, int32_t oddFirstStage, float sqrt2)
{
    if (oddFirstStage) {
        for (int32_t k = 0; k < n; k += 8) butterfly8(a + k, sqrt2);
    } else {
        for (int32_t k = 0; k < n; k += 4) butterfly4(a + k, 1);
    }
}

// The i = 0 and i = g/2 butterflies of a radix-4 pass of span g, where the
// rotations are trivial.
template <typename V>
inline void edgeButterflies(V* a, int32_t g, V sqrt2)
{
    butterfly4(a, g);
    V* b = a + g / 2;
    const V b0 = b[0], b1 = b[g], b2 = b[2 * g], b3 = b[3 * g];
    const V v2 = sqrt2 * b2, v3 = sqrt2 * b3;
    b[0] = (b0 + b1) + v2;
    b[2 * g] = (b0 + b1) - v2;
    b[g] = (b0 - b1) + v3;
    b[3 * g] = (b0 - b1) - v3;
}

// General radix-4 butterfly of span g at index i (0 < i < g/2), with the
// rotation entry w = (c1, s1, c2, s2, c3, s3).
template <typename V>
inline void rotatedButterfly(V* a, int32_t g, int32_t i, const V* w)
{
    const V c1 = w[0], s1 = w[1], c2 = w[2], s2 = w[3], c3 = w[4], s3 = w[5];
    V* t = a + i;
    V* u = a + g - i;
    const V t0 = t[0], t1 = t[g], t2 = t[2 * g], t3 = t[3 * g];
    const V u0 = u[0], u1 = u[g], u2 = u[2 * g], u3 = u[3 * g];
    const V A1 = t1 * s2 - u1 * c2, B1 = u1 * s2 + t1 * c2;
    const V A0 = t2 * s1 - u2 * c1, B0 = u2 * s1 + t2 * c1;
    const V A2 = t3 * s3 - u3 * c3, B2 = u3 * s3 + t3 * c3;
    const V dA = A0 - A2, sA = A0 + A2, dB = B0 - B2, sB = B0 + B2;
    const V tPlus = t0 + B1, tMinus = t0 - B1;
    const V uPlus = u0 + A1, uMinus = u0 - A1;
    t[0] = tPlus + sB;
    t[g] = tMinus - dA;
    t[2 * g] = tPlus - sB;
    t[3 * g] = tMinus + dA;
    u[0] = uPlus + dB;
    u[g] = uMinus + sA;
    u[2 * g] = uPlus - dB;
    u[3 * g] = uMinus - sA;
}

inline void butterfly(float* a, int32_t g, int32_t i, const float* w) { rotatedButterfly(a, g, i, w); }

// Number of six-float rotation entries of the pass of span g.
inline int32_t entriesOfPass(int32_t g) { return g / 2 - 1; }

// Number of those entries (i = 4 .. g/2 - 1) that the SSE body takes four
// at a time; the first three (i = 1 .. 3) stay scalar.
inline int32_t groupedEntriesOfPass(int32_t g) { return g >= 16 ? g / 2 - 4 : 0; }

// Number of those entries (i = 8 .. g/2 - 1) that the AVX body takes eight
// at a time; i = 4 .. 7 stay with four.
inline int32_t octetEntriesOfPass(int32_t g) { return g >= 32 ? g / 2 - 8 : 0; }

} // namespace fht_passes
