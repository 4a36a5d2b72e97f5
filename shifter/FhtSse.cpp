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
        if (g < fromSpan) {
            // already done
        } else if (g <= kMaxCrossBlockSpan && n / (4 * g) >= 4) {
            crossBlockPass(data, n, g, w, sqrt2);
        } else {
            blockButterflies(data, n, g, w, grouped, sqrt2, entries);
        }
        w += 6 * entries;
        grouped += 6 * fht_passes::groupedEntriesOfPass(g);
    }
}

#else

void Fht::transformSse(float* data) const { transformPortable(data); }
void Fht::passesSse(float* data, int32_t fromSpan) const { passesPortable(data, fromSpan); }

#endif
