// SSE body of Fht::transform: the bit reversal moves 4 x 4 tiles, the first
// pass and the passes of small span run four blocks at once (one block per
// lane, after a transpose), and the other passes run their general radix-4
// butterflies four consecutive i at once (FhtSseParts.h). The results are
// bit-identical to the portable body.

#include "shifter/Fht.h"

#include "shifter/FhtSseParts.h"

bool Fht::hasSse() { return SONDREL_FHT_SSE != 0; }

#if SONDREL_FHT_SSE

using namespace fht_sse;

void Fht::transformSse(float* data) const
{
    if (size == 0) return;
    permuteTiles(data, size);
    passesSse(data, firstPasses(data, size, 4 << oddFirstStage, twiddles, sqrt2));
}

void Fht::passesSse(float* data, int32_t fromSpan) const
{
    const int32_t n = size;
    const float* w = twiddles;
    const float* grouped = groupedTwiddles;
    for (int32_t g = 4 << oddFirstStage; g <= n / 4; g *= 4) {
        const int32_t entries = fht_passes::entriesOfPass(g);
        const int32_t scalarEntries = entries < 3 ? entries : 3;
        if (g < fromSpan) {
            // already done
        } else if (g <= kMaxCrossBlockSpan && n / (4 * g) >= 4) {
            crossBlockPass(data, n, g, w, sqrt2);
        } else {
            for (int32_t k = 0; k < n; k += 4 * g) {
                float* block = data + k;
                fht_passes::edgeButterflies(block, g, sqrt2);
                for (int32_t i = 1; i <= scalarEntries; ++i) {
                    fht_passes::butterfly(block, g, i, w + 6 * (i - 1));
                }
                const float* v = grouped;
                for (int32_t i = 4; i <= entries; i += 4, v += 24) butterflyQuad(block, g, i, v);
            }
        }
        w += 6 * entries;
        grouped += 6 * fht_passes::groupedEntriesOfPass(g);
    }
}

#else

void Fht::transformSse(float* data) const { transformPortable(data); }
void Fht::passesSse(float* data, int32_t fromSpan) const { passesPortable(data, fromSpan); }

#endif
