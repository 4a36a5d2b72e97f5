#pragma once
// The SSE stages of Fht::transform shared by its SSE and AVX bodies
// (internal to the shifter library): the tiled bit reversal, the first pass
// and the small-span passes four blocks at a time, and the general
// butterflies four consecutive i at a time. Every lane performs exactly the
// scalar operations of fht_passes in the same order (separate multiplies and
// adds, no fused operations).

#include <cstdint>

#include "shifter/FhtPasses.h"

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#define SONDREL_FHT_SSE 1
#include <xmmintrin.h>
#else
#define SONDREL_FHT_SSE 0
#endif

#if SONDREL_FHT_SSE

namespace fht_sse {

inline __m128 reversed(__m128 v) { return _mm_shuffle_ps(v, v, _MM_SHUFFLE(0, 1, 2, 3)); }

// Butterflies i0 .. i0+3 of span g on the block at a (i0 a multiple of 4, so
// the t values are 16-byte aligned; the u values run downwards and are not).
// w holds the grouped rotations c1, s1, c2, s2, c3, s3 of the four lanes.
inline void butterflyQuad(float* a, int32_t g, int32_t i0, const float* w)
{
    const __m128 c1 = _mm_load_ps(w), s1 = _mm_load_ps(w + 4);
    const __m128 c2 = _mm_load_ps(w + 8), s2 = _mm_load_ps(w + 12);
    const __m128 c3 = _mm_load_ps(w + 16), s3 = _mm_load_ps(w + 20);
    float* t = a + i0;
    float* u = a + g - i0 - 3;  // lanes i0+3 .. i0 in memory order
    const __m128 t0 = _mm_load_ps(t), t1 = _mm_load_ps(t + g);
    const __m128 t2 = _mm_load_ps(t + 2 * g), t3 = _mm_load_ps(t + 3 * g);
    const __m128 u0 = reversed(_mm_loadu_ps(u)), u1 = reversed(_mm_loadu_ps(u + g));
    const __m128 u2 = reversed(_mm_loadu_ps(u + 2 * g)), u3 = reversed(_mm_loadu_ps(u + 3 * g));

    const __m128 A1 = _mm_sub_ps(_mm_mul_ps(t1, s2), _mm_mul_ps(u1, c2));
    const __m128 B1 = _mm_add_ps(_mm_mul_ps(u1, s2), _mm_mul_ps(t1, c2));
    const __m128 A0 = _mm_sub_ps(_mm_mul_ps(t2, s1), _mm_mul_ps(u2, c1));
    const __m128 B0 = _mm_add_ps(_mm_mul_ps(u2, s1), _mm_mul_ps(t2, c1));
    const __m128 A2 = _mm_sub_ps(_mm_mul_ps(t3, s3), _mm_mul_ps(u3, c3));
    const __m128 B2 = _mm_add_ps(_mm_mul_ps(u3, s3), _mm_mul_ps(t3, c3));
    const __m128 dA = _mm_sub_ps(A0, A2), sA = _mm_add_ps(A0, A2);
    const __m128 dB = _mm_sub_ps(B0, B2), sB = _mm_add_ps(B0, B2);
    const __m128 tPlus = _mm_add_ps(t0, B1), tMinus = _mm_sub_ps(t0, B1);
    const __m128 uPlus = _mm_add_ps(u0, A1), uMinus = _mm_sub_ps(u0, A1);

    _mm_store_ps(t, _mm_add_ps(tPlus, sB));
    _mm_store_ps(t + g, _mm_sub_ps(tMinus, dA));
    _mm_store_ps(t + 2 * g, _mm_sub_ps(tPlus, sB));
    _mm_store_ps(t + 3 * g, _mm_add_ps(tMinus, dA));
    _mm_storeu_ps(u, reversed(_mm_add_ps(uPlus, dB)));
    _mm_storeu_ps(u + g, reversed(_mm_add_ps(uMinus, sA)));
    _mm_storeu_ps(u + 2 * g, reversed(_mm_sub_ps(uPlus, dB)));
    _mm_storeu_ps(u + 3 * g, reversed(_mm_sub_ps(uMinus, sA)));
}

// Bit-reversal permutation in 4 x 4 tiles. With Q = N/4, index
// a*Q + 4*b + c (a, c two bits, b the middle bits) goes to
// rev(c)*Q + 4*rev(b) + rev(a): the four rows a*Q + 4*b of tile b, taken in
// the order a = 0, 2, 1, 3 and transposed, are the rows rev(c) = 0, 2, 1, 3
// of tile rev(b). A tile whose middle bits are their own reversal is
// transposed in place, the others exchange with their partner. The result is
// the same permutation as the exchange table of the portable body.
inline void permuteTiles(float* a, int32_t n)
{
    const int32_t q = n / 4;
    const int32_t tiles = n / 16;
    int32_t rb = 0;  // b with its bits reversed, advanced by a reversed increment
    for (int32_t b = 0; b < tiles; ++b) {
        if (rb >= b) {
            float* x = a + 4 * b;
            float* y = a + 4 * rb;
            __m128 x0 = _mm_load_ps(x), x1 = _mm_load_ps(x + 2 * q);
            __m128 x2 = _mm_load_ps(x + q), x3 = _mm_load_ps(x + 3 * q);
            _MM_TRANSPOSE4_PS(x0, x1, x2, x3);
            if (rb != b) {
                __m128 y0 = _mm_load_ps(y), y1 = _mm_load_ps(y + 2 * q);
                __m128 y2 = _mm_load_ps(y + q), y3 = _mm_load_ps(y + 3 * q);
                _MM_TRANSPOSE4_PS(y0, y1, y2, y3);
                _mm_store_ps(x, y0);
                _mm_store_ps(x + 2 * q, y1);
                _mm_store_ps(x + q, y2);
                _mm_store_ps(x + 3 * q, y3);
            }
            _mm_store_ps(y, x0);
            _mm_store_ps(y + 2 * q, x1);
            _mm_store_ps(y + q, x2);
            _mm_store_ps(y + 3 * q, x3);
        }
        int32_t bit = tiles >> 1;
        for (; bit > 0 && (rb & bit); bit >>= 1) rb ^= bit;
        rb |= bit;
    }
}

// Four lanes, one per block, for running the fht_passes butterflies on four
// blocks at once.
struct Lanes {
    __m128 v;
};
inline Lanes operator+(Lanes a, Lanes b) { return {_mm_add_ps(a.v, b.v)}; }
inline Lanes operator-(Lanes a, Lanes b) { return {_mm_sub_ps(a.v, b.v)}; }
inline Lanes operator*(Lanes a, Lanes b) { return {_mm_mul_ps(a.v, b.v)}; }

// Largest span run four blocks at a time. From span 32 on, the per-block
// body (four consecutive i at once) is as fast or faster at N = 2048 to 8192,
// and this keeps the lane buffers (4g lanes of data, 6 rotations per entry)
// small on the stack.
constexpr int32_t kMaxCrossBlockSpan = 16;

// Moves the 4g floats of four consecutive blocks into lanes (element p of
// the four blocks in lanes[p]) or back.
inline void blocksToLanes(const float* a, int32_t blockFloats, Lanes* lanes)
{
    for (int32_t p = 0; p < blockFloats; p += 4) {
        __m128 x0 = _mm_load_ps(a + p), x1 = _mm_load_ps(a + blockFloats + p);
        __m128 x2 = _mm_load_ps(a + 2 * blockFloats + p), x3 = _mm_load_ps(a + 3 * blockFloats + p);
        _MM_TRANSPOSE4_PS(x0, x1, x2, x3);
        lanes[p].v = x0, lanes[p + 1].v = x1, lanes[p + 2].v = x2, lanes[p + 3].v = x3;
    }
}

inline void lanesToBlocks(const Lanes* lanes, int32_t blockFloats, float* a)
{
    for (int32_t p = 0; p < blockFloats; p += 4) {
        __m128 x0 = lanes[p].v, x1 = lanes[p + 1].v, x2 = lanes[p + 2].v, x3 = lanes[p + 3].v;
        _MM_TRANSPOSE4_PS(x0, x1, x2, x3);
        _mm_store_ps(a + p, x0);
        _mm_store_ps(a + blockFloats + p, x1);
        _mm_store_ps(a + 2 * blockFloats + p, x2);
        _mm_store_ps(a + 3 * blockFloats + p, x3);
    }
}

// A radix-4 pass of span g (at most kMaxCrossBlockSpan) over blocks taken
// four at a time, one per lane, so that the edge and low-i butterflies, which
// the per-block body leaves scalar, run four-wide too. The block count n/(4g)
// must be a multiple of 4. With firstBlock (4 or 8, the first pass's block
// size, which then divides g) the blocks get the first pass before the
// radix-4 pass, while they are in lanes.
inline void crossBlockPass(float* data, int32_t n, int32_t g, const float* w, float sqrt2, int32_t firstBlock = 0)
{
    const int32_t blockFloats = 4 * g;
    const int32_t entries = fht_passes::entriesOfPass(g);
    Lanes rotations[6 * (kMaxCrossBlockSpan / 2 - 1)];
    for (int32_t e = 0; e < 6 * entries; ++e) rotations[e].v = _mm_set1_ps(w[e]);
    const Lanes root2{_mm_set1_ps(sqrt2)};
    Lanes lanes[4 * kMaxCrossBlockSpan];
    for (int32_t k = 0; k < n; k += 4 * blockFloats) {
        blocksToLanes(data + k, blockFloats, lanes);
        if (firstBlock == 8) {
            for (int32_t m = 0; m < blockFloats; m += 8) fht_passes::butterfly8(lanes + m, root2);
        } else if (firstBlock == 4) {
            for (int32_t m = 0; m < blockFloats; m += 4) fht_passes::butterfly4(lanes + m, 1);
        }
        fht_passes::edgeButterflies(lanes, g, root2);
        for (int32_t i = 1; i <= entries; ++i) fht_passes::rotatedButterfly(lanes, g, i, rotations + 6 * (i - 1));
        lanesToBlocks(lanes, blockFloats, data + k);
    }
}

// First pass with log2 N even: four-point butterflies on four consecutive
// blocks at once, one block per lane after a transpose.
inline void firstPassQuads(float* a, int32_t n)
{
    for (int32_t k = 0; k < n; k += 16) {
        __m128 x0 = _mm_load_ps(a + k), x1 = _mm_load_ps(a + k + 4);
        __m128 x2 = _mm_load_ps(a + k + 8), x3 = _mm_load_ps(a + k + 12);
        _MM_TRANSPOSE4_PS(x0, x1, x2, x3);
        const __m128 sum01 = _mm_add_ps(x0, x1), dif01 = _mm_sub_ps(x0, x1);
        const __m128 sum23 = _mm_add_ps(x2, x3), dif23 = _mm_sub_ps(x2, x3);
        __m128 y0 = _mm_add_ps(sum01, sum23), y1 = _mm_add_ps(dif01, dif23);
        __m128 y2 = _mm_sub_ps(sum01, sum23), y3 = _mm_sub_ps(dif01, dif23);
        _MM_TRANSPOSE4_PS(y0, y1, y2, y3);
        _mm_store_ps(a + k, y0);
        _mm_store_ps(a + k + 4, y1);
        _mm_store_ps(a + k + 8, y2);
        _mm_store_ps(a + k + 12, y3);
    }
}

// First pass with log2 N odd: eight-point butterflies on four consecutive
// blocks at once.
inline void firstPassOctets(float* a, int32_t n, float sqrt2)
{
    const __m128 root2 = _mm_set1_ps(sqrt2);
    for (int32_t k = 0; k < n; k += 32) {
        float* b = a + k;
        __m128 r0 = _mm_load_ps(b), s0 = _mm_load_ps(b + 8);
        __m128 r1 = _mm_load_ps(b + 16), s1 = _mm_load_ps(b + 24);
        _MM_TRANSPOSE4_PS(r0, s0, r1, s1);  // rows: r0, s0, r1, s1 of each block
        __m128 r2 = _mm_load_ps(b + 4), s2 = _mm_load_ps(b + 12);
        __m128 r3 = _mm_load_ps(b + 20), s3 = _mm_load_ps(b + 28);
        _MM_TRANSPOSE4_PS(r2, s2, r3, s3);

        const __m128 P = _mm_add_ps(r0, s0), Q = _mm_add_ps(r1, s1);
        const __m128 R = _mm_add_ps(r2, s2), S = _mm_add_ps(r3, s3);
        const __m128 p = _mm_sub_ps(r0, s0), q = _mm_sub_ps(r1, s1);
        const __m128 PplusQ = _mm_add_ps(P, Q), PminusQ = _mm_sub_ps(P, Q);
        const __m128 RminusS = _mm_sub_ps(R, S);
        const __m128 v2 = _mm_mul_ps(root2, _mm_sub_ps(r2, s2));
        const __m128 v3 = _mm_mul_ps(root2, _mm_sub_ps(r3, s3));
        const __m128 pPlusQ = _mm_add_ps(p, q), pMinusQ = _mm_sub_ps(p, q);

        __m128 y0 = _mm_add_ps(_mm_add_ps(PplusQ, R), S);
        __m128 y1 = _mm_add_ps(pPlusQ, v2);
        __m128 y2 = _mm_add_ps(PminusQ, RminusS);
        __m128 y3 = _mm_add_ps(pMinusQ, v3);
        __m128 y4 = _mm_sub_ps(PplusQ, _mm_add_ps(R, S));
        __m128 y5 = _mm_sub_ps(pPlusQ, v2);
        __m128 y6 = _mm_sub_ps(PminusQ, RminusS);
        __m128 y7 = _mm_sub_ps(pMinusQ, v3);
        _MM_TRANSPOSE4_PS(y0, y1, y2, y3);
        _MM_TRANSPOSE4_PS(y4, y5, y6, y7);
        _mm_store_ps(b, y0);
        _mm_store_ps(b + 4, y4);
        _mm_store_ps(b + 8, y1);
        _mm_store_ps(b + 12, y5);
        _mm_store_ps(b + 16, y2);
        _mm_store_ps(b + 20, y6);
        _mm_store_ps(b + 24, y3);
        _mm_store_ps(b + 28, y7);
    }
}

// A pass of span g block by block: the edge butterflies and i = 1 .. 3
// scalar, then i = 4 .. quadEnd four at a time (grouped: their rotations).
inline void blockButterflies(float* data, int32_t n, int32_t g, const float* w, const float* grouped, float sqrt2,
                             int32_t quadEnd)
{
    const int32_t entries = fht_passes::entriesOfPass(g);
    const int32_t scalarEntries = entries < 3 ? entries : 3;
    for (int32_t k = 0; k < n; k += 4 * g) {
        float* block = data + k;
        fht_passes::edgeButterflies(block, g, sqrt2);
        for (int32_t i = 1; i <= scalarEntries; ++i) fht_passes::butterfly(block, g, i, w + 6 * (i - 1));
        const float* v = grouped;
        for (int32_t i = 4; i <= quadEnd; i += 4, v += 24) butterflyQuad(block, g, i, v);
    }
}

// The first pass (blocks of `first` points, 4 or 8) on the permuted data:
// inside the first radix-4 pass, on its blocks in lanes, where that pass
// runs four blocks at a time; on its own otherwise. Returns the span the
// remaining passes start from.
inline int32_t firstPasses(float* data, int32_t n, int32_t first, const float* w, float sqrt2)
{
    if (first <= kMaxCrossBlockSpan && n / (4 * first) >= 4) {
        crossBlockPass(data, n, first, w, sqrt2, first);
        return 4 * first;
    }
    if (first == 8) {
        firstPassOctets(data, n, sqrt2);
    } else {
        firstPassQuads(data, n);
    }
    return first;
}

} // namespace fht_sse

#endif
