// AVX body of Fht::transform: the SSE body's stages, with the first pass and
// the passes of small span eight blocks at once and the general butterflies
// eight consecutive i at once. It is compiled into every x86 build with GCC
// or Clang as functions of their own target (the rest of the library stays
// SSE2) and runs only where the processor and the system support AVX; each
// lane performs the scalar operations of fht_passes in the same order, so
// the results are bit-identical to the other bodies.

#include "shifter/Fht.h"

#include "shifter/FhtSseParts.h"

#if SONDREL_FHT_SSE && (defined(__GNUC__) || defined(__clang__))
#define SONDREL_FHT_AVX 1
#include <cpuid.h>
#include <immintrin.h>
#define SONDREL_AVX_TARGET __attribute__((target("avx")))
#else
#define SONDREL_FHT_AVX 0
#endif

namespace {

#if SONDREL_FHT_AVX
// AVX instructions and the system saving the 256-bit registers (XCR0 bits 1
// and 2).
bool detectAvx()
{
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
    const bool avx = (c & (1u << 28)) != 0, osxsave = (c & (1u << 27)) != 0;
    if (!avx || !osxsave) return false;
    unsigned lo = 0, hi = 0;
    __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
    return (lo & 6u) == 6u;
}
#else
bool detectAvx() { return false; }
#endif

// Decided when the library loads, so that no transform call pays for it.
const bool processorHasAvx = detectAvx();

} // namespace

bool Fht::hasAvx() { return processorHasAvx; }

#if SONDREL_FHT_AVX

using namespace fht_sse;

namespace {

SONDREL_AVX_TARGET inline __m256 reversed8(__m256 v)
{
    const __m256 swapped = _mm256_permute2f128_ps(v, v, 1);
    return _mm256_permute_ps(swapped, _MM_SHUFFLE(0, 1, 2, 3));
}

// The eight inputs or outputs of a rotated radix-4 butterfly: elements 0,
// g, 2g and 3g after t and after u.
struct Octets {
    __m256 t0, t1, t2, t3, u0, u1, u2, u3;
};

// fht_passes::rotatedButterfly on eight lanes, w the rotations c1, s1, c2,
// s2, c3, s3; the same operations in the same order.
SONDREL_AVX_TARGET inline Octets rotated8(const Octets& in, const __m256* w)
{
    const __m256 c1 = w[0], s1 = w[1], c2 = w[2], s2 = w[3], c3 = w[4], s3 = w[5];
    const __m256 t0 = in.t0, t1 = in.t1, t2 = in.t2, t3 = in.t3;
    const __m256 u0 = in.u0, u1 = in.u1, u2 = in.u2, u3 = in.u3;
    const __m256 A1 = _mm256_sub_ps(_mm256_mul_ps(t1, s2), _mm256_mul_ps(u1, c2));
    const __m256 B1 = _mm256_add_ps(_mm256_mul_ps(u1, s2), _mm256_mul_ps(t1, c2));
    const __m256 A0 = _mm256_sub_ps(_mm256_mul_ps(t2, s1), _mm256_mul_ps(u2, c1));
    const __m256 B0 = _mm256_add_ps(_mm256_mul_ps(u2, s1), _mm256_mul_ps(t2, c1));
    const __m256 A2 = _mm256_sub_ps(_mm256_mul_ps(t3, s3), _mm256_mul_ps(u3, c3));
    const __m256 B2 = _mm256_add_ps(_mm256_mul_ps(u3, s3), _mm256_mul_ps(t3, c3));
    const __m256 dA = _mm256_sub_ps(A0, A2), sA = _mm256_add_ps(A0, A2);
    const __m256 dB = _mm256_sub_ps(B0, B2), sB = _mm256_add_ps(B0, B2);
    const __m256 tPlus = _mm256_add_ps(t0, B1), tMinus = _mm256_sub_ps(t0, B1);
    const __m256 uPlus = _mm256_add_ps(u0, A1), uMinus = _mm256_sub_ps(u0, A1);
    return {_mm256_add_ps(tPlus, sB), _mm256_sub_ps(tMinus, dA), _mm256_sub_ps(tPlus, sB), _mm256_add_ps(tMinus, dA),
            _mm256_add_ps(uPlus, dB), _mm256_add_ps(uMinus, sA), _mm256_sub_ps(uPlus, dB), _mm256_sub_ps(uMinus, sA)};
}

// The butterflies i = 8 .. g/2 - 1 of every block of a pass of span g >= 32:
// butterflyQuad for eight consecutive i at once (i a multiple of 8), with the
// octet rotations, 48 floats for each; the same operations lane by lane.
SONDREL_AVX_TARGET void octetButterflies(float* data, int32_t n, int32_t g, const float* octets)
{
    const int32_t entries = fht_passes::entriesOfPass(g);
    for (int32_t k = 0; k < n; k += 4 * g) {
        const float* w = octets;
        for (int32_t i = 8; i <= entries; i += 8, w += 48) {
            const __m256 rotations[6] = {_mm256_loadu_ps(w),      _mm256_loadu_ps(w + 8),  _mm256_loadu_ps(w + 16),
                                         _mm256_loadu_ps(w + 24), _mm256_loadu_ps(w + 32), _mm256_loadu_ps(w + 40)};
            float* t = data + k + i;
            float* u = data + k + g - i - 7; // lanes i+7 .. i in memory order
            const Octets out = rotated8({_mm256_loadu_ps(t), _mm256_loadu_ps(t + g), _mm256_loadu_ps(t + 2 * g),
                                         _mm256_loadu_ps(t + 3 * g), reversed8(_mm256_loadu_ps(u)),
                                         reversed8(_mm256_loadu_ps(u + g)), reversed8(_mm256_loadu_ps(u + 2 * g)),
                                         reversed8(_mm256_loadu_ps(u + 3 * g))},
                                        rotations);
            _mm256_storeu_ps(t, out.t0);
            _mm256_storeu_ps(t + g, out.t1);
            _mm256_storeu_ps(t + 2 * g, out.t2);
            _mm256_storeu_ps(t + 3 * g, out.t3);
            _mm256_storeu_ps(u, reversed8(out.u0));
            _mm256_storeu_ps(u + g, reversed8(out.u1));
            _mm256_storeu_ps(u + 2 * g, reversed8(out.u2));
            _mm256_storeu_ps(u + 3 * g, reversed8(out.u3));
        }
    }
}

// The cross-block pass eight blocks at a time, one per lane of a 256-bit
// vector; the butterflies of fht_passes written out for those vectors, in
// the same operation order.
SONDREL_AVX_TARGET inline void butterfly4Lanes8(__m256* a, int32_t s)
{
    const __m256 x0 = a[0], x1 = a[s], x2 = a[2 * s], x3 = a[3 * s];
    const __m256 sum01 = _mm256_add_ps(x0, x1), dif01 = _mm256_sub_ps(x0, x1);
    const __m256 sum23 = _mm256_add_ps(x2, x3), dif23 = _mm256_sub_ps(x2, x3);
    a[0] = _mm256_add_ps(sum01, sum23);
    a[s] = _mm256_add_ps(dif01, dif23);
    a[2 * s] = _mm256_sub_ps(sum01, sum23);
    a[3 * s] = _mm256_sub_ps(dif01, dif23);
}

SONDREL_AVX_TARGET inline void butterfly8Lanes8(__m256* a, __m256 sqrt2)
{
    const __m256 r0 = a[0], s0 = a[1], r1 = a[2], s1 = a[3];
    const __m256 r2 = a[4], s2 = a[5], r3 = a[6], s3 = a[7];
    const __m256 P = _mm256_add_ps(r0, s0), Q = _mm256_add_ps(r1, s1);
    const __m256 R = _mm256_add_ps(r2, s2), S = _mm256_add_ps(r3, s3);
    const __m256 p = _mm256_sub_ps(r0, s0), q = _mm256_sub_ps(r1, s1);
    const __m256 PplusQ = _mm256_add_ps(P, Q), PminusQ = _mm256_sub_ps(P, Q);
    a[0] = _mm256_add_ps(_mm256_add_ps(PplusQ, R), S);
    a[4] = _mm256_sub_ps(PplusQ, _mm256_add_ps(R, S));
    a[2] = _mm256_add_ps(PminusQ, _mm256_sub_ps(R, S));
    a[6] = _mm256_sub_ps(PminusQ, _mm256_sub_ps(R, S));
    const __m256 v2 = _mm256_mul_ps(sqrt2, _mm256_sub_ps(r2, s2)), v3 = _mm256_mul_ps(sqrt2, _mm256_sub_ps(r3, s3));
    const __m256 pPlusQ = _mm256_add_ps(p, q), pMinusQ = _mm256_sub_ps(p, q);
    a[1] = _mm256_add_ps(pPlusQ, v2);
    a[5] = _mm256_sub_ps(pPlusQ, v2);
    a[3] = _mm256_add_ps(pMinusQ, v3);
    a[7] = _mm256_sub_ps(pMinusQ, v3);
}

SONDREL_AVX_TARGET inline void edgeLanes8(__m256* a, int32_t g, __m256 sqrt2)
{
    butterfly4Lanes8(a, g);
    __m256* b = a + g / 2;
    const __m256 b0 = b[0], b1 = b[g], b2 = b[2 * g], b3 = b[3 * g];
    const __m256 v2 = _mm256_mul_ps(sqrt2, b2), v3 = _mm256_mul_ps(sqrt2, b3);
    const __m256 sum = _mm256_add_ps(b0, b1), dif = _mm256_sub_ps(b0, b1);
    b[0] = _mm256_add_ps(sum, v2);
    b[2 * g] = _mm256_sub_ps(sum, v2);
    b[g] = _mm256_add_ps(dif, v3);
    b[3 * g] = _mm256_sub_ps(dif, v3);
}

SONDREL_AVX_TARGET inline void rotatedLanes8(__m256* a, int32_t g, int32_t i, const __m256* w)
{
    __m256* t = a + i;
    __m256* u = a + g - i;
    const Octets out = rotated8({t[0], t[g], t[2 * g], t[3 * g], u[0], u[g], u[2 * g], u[3 * g]}, w);
    t[0] = out.t0, t[g] = out.t1, t[2 * g] = out.t2, t[3 * g] = out.t3;
    u[0] = out.u0, u[g] = out.u1, u[2 * g] = out.u2, u[3 * g] = out.u3;
}

// Rows r[0..7] (eight floats each) become the columns.
SONDREL_AVX_TARGET inline void transpose8(__m256* r)
{
    const __m256 t0 = _mm256_unpacklo_ps(r[0], r[1]), t1 = _mm256_unpackhi_ps(r[0], r[1]);
    const __m256 t2 = _mm256_unpacklo_ps(r[2], r[3]), t3 = _mm256_unpackhi_ps(r[2], r[3]);
    const __m256 t4 = _mm256_unpacklo_ps(r[4], r[5]), t5 = _mm256_unpackhi_ps(r[4], r[5]);
    const __m256 t6 = _mm256_unpacklo_ps(r[6], r[7]), t7 = _mm256_unpackhi_ps(r[6], r[7]);
    const __m256 u0 = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(1, 0, 1, 0));
    const __m256 u1 = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(3, 2, 3, 2));
    const __m256 u2 = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(1, 0, 1, 0));
    const __m256 u3 = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(3, 2, 3, 2));
    const __m256 u4 = _mm256_shuffle_ps(t4, t6, _MM_SHUFFLE(1, 0, 1, 0));
    const __m256 u5 = _mm256_shuffle_ps(t4, t6, _MM_SHUFFLE(3, 2, 3, 2));
    const __m256 u6 = _mm256_shuffle_ps(t5, t7, _MM_SHUFFLE(1, 0, 1, 0));
    const __m256 u7 = _mm256_shuffle_ps(t5, t7, _MM_SHUFFLE(3, 2, 3, 2));
    r[0] = _mm256_permute2f128_ps(u0, u4, 0x20);
    r[1] = _mm256_permute2f128_ps(u1, u5, 0x20);
    r[2] = _mm256_permute2f128_ps(u2, u6, 0x20);
    r[3] = _mm256_permute2f128_ps(u3, u7, 0x20);
    r[4] = _mm256_permute2f128_ps(u0, u4, 0x31);
    r[5] = _mm256_permute2f128_ps(u1, u5, 0x31);
    r[6] = _mm256_permute2f128_ps(u2, u6, 0x31);
    r[7] = _mm256_permute2f128_ps(u3, u7, 0x31);
}

// Largest span run eight blocks at a time: from span 32 on the per-block
// body is faster (2.0 against 2.2 us for N = 2048).
constexpr int32_t kMaxCrossBlockSpan8 = 16;

// crossBlockPass with eight blocks per step; g at most kMaxCrossBlockSpan8,
// n/(4g) a multiple of 8.
SONDREL_AVX_TARGET void crossBlockPass8(float* data, int32_t n, int32_t g, const float* w, float sqrt2,
                                        int32_t firstBlock)
{
    const int32_t blockFloats = 4 * g;
    const int32_t entries = fht_passes::entriesOfPass(g);
    __m256 rotations[6 * (kMaxCrossBlockSpan8 / 2 - 1)];
    for (int32_t e = 0; e < 6 * entries; ++e) rotations[e] = _mm256_set1_ps(w[e]);
    const __m256 root2 = _mm256_set1_ps(sqrt2);
    __m256 lanes[4 * kMaxCrossBlockSpan8];
    for (int32_t k = 0; k < n; k += 8 * blockFloats) {
        float* a = data + k;
        for (int32_t p = 0; p < blockFloats; p += 8) {
            for (int32_t b = 0; b < 8; ++b) lanes[p + b] = _mm256_loadu_ps(a + b * blockFloats + p);
            transpose8(lanes + p);
        }
        if (firstBlock == 8) {
            for (int32_t m = 0; m < blockFloats; m += 8) butterfly8Lanes8(lanes + m, root2);
        } else if (firstBlock == 4) {
            for (int32_t m = 0; m < blockFloats; m += 4) butterfly4Lanes8(lanes + m, 1);
        }
        edgeLanes8(lanes, g, root2);
        for (int32_t i = 1; i <= entries; ++i) rotatedLanes8(lanes, g, i, rotations + 6 * (i - 1));
        for (int32_t p = 0; p < blockFloats; p += 8) {
            transpose8(lanes + p);
            for (int32_t b = 0; b < 8; ++b) _mm256_storeu_ps(a + b * blockFloats + p, lanes[p + b]);
        }
    }
}

} // namespace

// As passesSse, with the butterflies from i = 8 on eight at a time in the
// passes of span 32 and up.
void Fht::passesAvx(float* data, int32_t fromSpan) const
{
    if (!processorHasAvx) {
        passesSse(data, fromSpan);
        return;
    }
    const int32_t n = size;
    const float* w = twiddles;
    const float* grouped = groupedTwiddles;
    const float* octets = octetTwiddles;
    for (int32_t g = 4 << oddFirstStage; g <= n / 4; g *= 4) {
        const int32_t entries = fht_passes::entriesOfPass(g);
        if (g < fromSpan) {
            // already done
        } else if (g <= kMaxCrossBlockSpan8 && n / (4 * g) >= 8) {
            crossBlockPass8(data, n, g, w, sqrt2, 0);
        } else if (g <= kMaxCrossBlockSpan && n / (4 * g) >= 4) {
            crossBlockPass(data, n, g, w, sqrt2);
        } else {
            // Each block's butterflies touch only that block, and every
            // butterfly only its own eight elements: the eight-wide ones may
            // run after the others of the same pass.
            const int32_t quadEnd = fht_passes::octetEntriesOfPass(g) > 0 ? 7 : entries;
            blockButterflies(data, n, g, w, grouped, sqrt2, quadEnd);
            if (fht_passes::octetEntriesOfPass(g) > 0) octetButterflies(data, n, g, octets);
        }
        w += 6 * entries;
        grouped += 6 * fht_passes::groupedEntriesOfPass(g);
        octets += 6 * fht_passes::octetEntriesOfPass(g);
    }
}

void Fht::transformAvx(float* data) const
{
    if (size == 0) return;
    if (!processorHasAvx) {
        transformSse(data);
        return;
    }
    permuteTiles(data, size);
    const int32_t first = 4 << oddFirstStage;
    if (first <= kMaxCrossBlockSpan8 && size / (4 * first) >= 8) {
        // The first pass runs inside the first radix-4 pass, on its blocks in lanes.
        crossBlockPass8(data, size, first, twiddles, sqrt2, first);
        passesAvx(data, 4 * first);
        return;
    }
    passesAvx(data, firstPasses(data, size, first, twiddles, sqrt2));
}

#else

void Fht::transformAvx(float* data) const { transformSse(data); }
void Fht::passesAvx(float* data, int32_t fromSpan) const { passesSse(data, fromSpan); }

#endif
