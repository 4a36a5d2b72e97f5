// SSE body of Fht::transform: the general radix-4 butterflies run four
// consecutive i at once. Every lane performs exactly the scalar operations of
// fht_passes::butterfly in the same order (separate multiplies and adds, no
// fused operations), so the results are bit-identical to the portable body.

#include "shifter/Fht.h"

#include "shifter/FhtPasses.h"

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#define SONDREL_FHT_SSE 1
#include <xmmintrin.h>
#else
#define SONDREL_FHT_SSE 0
#endif

bool Fht::hasSse() { return SONDREL_FHT_SSE != 0; }

#if SONDREL_FHT_SSE

namespace {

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

} // namespace

void Fht::transformSse(float* data) const
{
    if (size == 0) return;
    const int32_t n = size;
    fht_passes::permute(data, swapPairs, swapCount);
    fht_passes::firstPass(data, n, oddFirstStage, sqrt2);

    const float* w = twiddles;
    const float* grouped = groupedTwiddles;
    for (int32_t g = 4 << oddFirstStage; g <= n / 4; g *= 4) {
        const int32_t entries = fht_passes::entriesOfPass(g);
        const int32_t scalarEntries = entries < 3 ? entries : 3;
        for (int32_t k = 0; k < n; k += 4 * g) {
            float* block = data + k;
            fht_passes::edgeButterflies(block, g, sqrt2);
            for (int32_t i = 1; i <= scalarEntries; ++i) {
                fht_passes::butterfly(block, g, i, w + 6 * (i - 1));
            }
            const float* v = grouped;
            for (int32_t i = 4; i <= entries; i += 4, v += 24) butterflyQuad(block, g, i, v);
        }
        w += 6 * entries;
        grouped += 6 * fht_passes::groupedEntriesOfPass(g);
    }
}

#else

void Fht::transformSse(float* data) const { transformPortable(data); }

#endif
