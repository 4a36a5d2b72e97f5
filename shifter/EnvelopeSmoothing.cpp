#include "shifter/EnvelopeSmoothing.h"

#include <algorithm>

#include "shifter/SimdFloat4.h"

namespace {

constexpr int kLanes = 4;

void toLanes(const float* linear, float* lanes, int32_t h)
{
    const int32_t segment = h / kLanes;
    for (int32_t t = 0; t < segment; ++t)
        for (int i = 0; i < kLanes; ++i) lanes[kLanes * t + i] = linear[i * segment + t];
}

void fromLanes(const float* lanes, float* linear, int32_t h)
{
    const int32_t segment = h / kLanes;
    for (int32_t t = 0; t < segment; ++t)
        for (int i = 0; i < kLanes; ++i) linear[i * segment + t] = lanes[kLanes * t + i];
}

} // namespace

void buildEnvelopeTables(const float* coeff, int32_t h, float* laneCoeff, float* forwardProduct,
                         float* backwardProduct)
{
    const int32_t segment = h / kLanes;
    toLanes(coeff, laneCoeff, h);
    for (int i = 0; i < kLanes; ++i) {
        float p = 1.0f;
        for (int32_t t = 0; t < segment; ++t) {
            p *= coeff[i * segment + t];
            forwardProduct[kLanes * t + i] = p;
        }
        p = 1.0f;
        for (int32_t t = segment - 1; t >= 0; --t) {
            p *= coeff[i * segment + t];
            backwardProduct[kLanes * t + i] = p;
        }
    }
}

void smoothEnvelopes(float* const* envelope, float* const* work, int channels, const EnvelopeTables& tables,
                     int32_t h, float eps, float floor)
{
    using namespace simd;
    const int32_t segment = h / kLanes;
    const int count = channels < 2 ? 1 : 2;
    for (int c = 0; c < count; ++c) toLanes(envelope[c], work[c], h);
    const Float4 epsilon = splat(eps), lowest = splat(floor);
    const float* coeff = tables.coeff;
    alignas(16) float carry[2][kLanes];
    for (int pass = 0; pass < 2; ++pass) {
        // Backward over every segment at once, each from 0.
        {
            Float4 y0 = splat(0.0f), y1 = splat(0.0f);
            for (int32_t t = segment - 1; t >= 0; --t) {
                const Float4 k = load(coeff + kLanes * t);
                float* w0 = work[0] + kLanes * t;
                const Float4 e0 = load(w0);
                y0 = e0 + k * (y0 - e0) + epsilon;
                store(w0, y0);
                if (count == 2) {
                    float* w1 = work[1] + kLanes * t;
                    const Float4 e1 = load(w1);
                    y1 = e1 + k * (y1 - e1) + epsilon;
                    store(w1, y1);
                }
            }
        }
        // Each segment takes the true value that enters it from above.
        for (int c = 0; c < count; ++c) {
            carry[c][kLanes - 1] = 0.0f;
            for (int i = kLanes - 2; i >= 0; --i)
                carry[c][i] = work[c][i + 1] + tables.backwardProduct[i + 1] * carry[c][i + 1];
        }
        for (int c = 0; c < count; ++c) {
            const Float4 in = load(carry[c]);
            for (int32_t t = 0; t < segment; ++t) {
                float* w = work[c] + kLanes * t;
                store(w, load(w) + load(tables.backwardProduct + kLanes * t) * in);
            }
        }
        // Forward, each segment from 0, the unfloored values kept for now.
        {
            Float4 y0 = splat(0.0f), y1 = splat(0.0f);
            for (int32_t t = 0; t < segment; ++t) {
                const Float4 k = load(coeff + kLanes * t);
                float* w0 = work[0] + kLanes * t;
                const Float4 e0 = load(w0);
                y0 = e0 + k * (y0 - e0) + epsilon;
                store(w0, y0);
                if (count == 2) {
                    float* w1 = work[1] + kLanes * t;
                    const Float4 e1 = load(w1);
                    y1 = e1 + k * (y1 - e1) + epsilon;
                    store(w1, y1);
                }
            }
        }
        const int32_t last = kLanes * (segment - 1);
        for (int c = 0; c < count; ++c) {
            carry[c][0] = 0.0f;
            for (int i = 1; i < kLanes; ++i)
                carry[c][i] = work[c][last + i - 1] + tables.forwardProduct[last + i - 1] * carry[c][i - 1];
        }
        for (int c = 0; c < count; ++c) {
            const Float4 in = load(carry[c]);
            for (int32_t t = 0; t < segment; ++t) {
                float* w = work[c] + kLanes * t;
                const Float4 v = load(w) + load(tables.forwardProduct + kLanes * t) * in;
                store(w, simd::maximum(v, lowest));
            }
        }
    }
    for (int c = 0; c < count; ++c) fromLanes(work[c], envelope[c], h);
}
