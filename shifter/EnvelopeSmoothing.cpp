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

// Each segment's correction (its incoming value times the coefficient
// products) is added as the next sweep reads the element: the backward pass's
// in the forward sweep, the forward pass's (with the floor) in the next
// backward sweep or, after the last pass, on the way back to the linear
// layout. Every element sees the operations of separate passes in their
// order.
void smoothEnvelopes(float* const* envelope, float* const* work, int channels, const EnvelopeTables& tables,
                     int32_t h, float eps, float floor)
{
    using namespace simd;
    const int32_t segment = h / kLanes;
    const int count = channels < 2 ? 1 : 2;
    const Float4 epsilon = splat(eps), lowest = splat(floor);
    const float* coeff = tables.coeff;
    const float* forwardProduct = tables.forwardProduct;
    const float* backwardProduct = tables.backwardProduct;
    float* const w0 = work[0];
    float* const w1 = count == 2 ? work[1] : work[0];
    for (int c = 0; c < count; ++c) toLanes(envelope[c], work[c], h);
    alignas(16) float carry[2][kLanes];
    Float4 forwardIn0 = splat(0.0f), forwardIn1 = splat(0.0f); // the pending forward corrections
    for (int pass = 0; pass < 2; ++pass) {
        // Backward over every segment at once, each from 0 (after the
        // previous pass's forward correction and floor).
        {
            Float4 y0 = splat(0.0f), y1 = splat(0.0f);
            for (int32_t t = segment - 1; t >= 0; --t) {
                const int32_t at = kLanes * t;
                const Float4 k = load(coeff + at);
                Float4 e0 = load(w0 + at);
                if (pass > 0) e0 = simd::maximum(e0 + load(forwardProduct + at) * forwardIn0, lowest);
                y0 = e0 + k * (y0 - e0) + epsilon;
                store(w0 + at, y0);
                if (count == 2) {
                    Float4 e1 = load(w1 + at);
                    if (pass > 0) e1 = simd::maximum(e1 + load(forwardProduct + at) * forwardIn1, lowest);
                    y1 = e1 + k * (y1 - e1) + epsilon;
                    store(w1 + at, y1);
                }
            }
        }
        // Each segment takes the true value that enters it from above.
        for (int c = 0; c < count; ++c) {
            const float* w = c == 0 ? w0 : w1;
            carry[c][kLanes - 1] = 0.0f;
            for (int i = kLanes - 2; i >= 0; --i) carry[c][i] = w[i + 1] + backwardProduct[i + 1] * carry[c][i + 1];
        }
        // Forward, each segment from 0 after the backward correction, the
        // unfloored values kept for now.
        {
            const Float4 in0 = load(carry[0]), in1 = load(carry[count - 1]);
            Float4 y0 = splat(0.0f), y1 = splat(0.0f);
            for (int32_t t = 0; t < segment; ++t) {
                const int32_t at = kLanes * t;
                const Float4 k = load(coeff + at), product = load(backwardProduct + at);
                const Float4 e0 = load(w0 + at) + product * in0;
                y0 = e0 + k * (y0 - e0) + epsilon;
                store(w0 + at, y0);
                if (count == 2) {
                    const Float4 e1 = load(w1 + at) + product * in1;
                    y1 = e1 + k * (y1 - e1) + epsilon;
                    store(w1 + at, y1);
                }
            }
        }
        const int32_t last = kLanes * (segment - 1);
        for (int c = 0; c < count; ++c) {
            const float* w = c == 0 ? w0 : w1;
            carry[c][0] = 0.0f;
            for (int i = 1; i < kLanes; ++i) carry[c][i] = w[last + i - 1] + forwardProduct[last + i - 1] * carry[c][i - 1];
        }
        forwardIn0 = load(carry[0]);
        forwardIn1 = load(carry[count - 1]);
    }
    // The last forward correction and floor, back to the linear layout.
    for (int c = 0; c < count; ++c) {
        const float* w = c == 0 ? w0 : w1;
        const Float4 in = c == 0 ? forwardIn0 : forwardIn1;
        float* linear = envelope[c];
        for (int32_t t = 0; t < segment; ++t) {
            alignas(16) float v[kLanes];
            store(v, simd::maximum(load(w + kLanes * t) + load(forwardProduct + kLanes * t) * in, lowest));
            for (int i = 0; i < kLanes; ++i) linear[i * segment + t] = v[i];
        }
    }
}
