#include "shifter/EnvelopeSmoothing.h"

#include <algorithm>

#include "shifter/SimdFloat4.h"

namespace {

constexpr int kSegments = 8; // two vectors of four per step
constexpr int kLanes = 4;

void toLanes(const float* linear, float* lanes, int32_t h)
{
    const int32_t segment = h / kSegments;
    for (int32_t t = 0; t < segment; ++t)
        for (int i = 0; i < kSegments; ++i) lanes[kSegments * t + i] = linear[i * segment + t];
}

// One step of the filter on four segments: y = e + c * (y - e) + eps.
inline simd::Float4 step(simd::Float4 y, simd::Float4 e, simd::Float4 c, simd::Float4 eps)
{
    return e + c * (y - e) + eps;
}

} // namespace

void buildEnvelopeTables(const float* coeff, int32_t h, float* laneCoeff, float* forwardProduct,
                         float* backwardProduct)
{
    const int32_t segment = h / kSegments;
    toLanes(coeff, laneCoeff, h);
    for (int i = 0; i < kSegments; ++i) {
        float p = 1.0f;
        for (int32_t t = 0; t < segment; ++t) {
            p *= coeff[i * segment + t];
            forwardProduct[kSegments * t + i] = p;
        }
        p = 1.0f;
        for (int32_t t = segment - 1; t >= 0; --t) {
            p *= coeff[i * segment + t];
            backwardProduct[kSegments * t + i] = p;
        }
    }
}

// Each segment's correction (its incoming value times the coefficient
// products) is added as the next sweep reads the element: the backward pass's
// in the forward sweep, the forward pass's (with the floor) in the next
// backward sweep or, after the last pass, on the way back to the linear
// layout. Every element sees the operations of separate passes in their
// order. Both channels and both halves of the segments run side by side:
// four independent recursions.
void smoothEnvelopes(float* const* envelope, float* const* work, int channels, const EnvelopeTables& tables,
                     int32_t h, float eps, float floor)
{
    using namespace simd;
    const int32_t segment = h / kSegments;
    const int count = channels < 2 ? 1 : 2;
    const Float4 epsilon = splat(eps), lowest = splat(floor), zero = splat(0.0f);
    const float* coeff = tables.coeff;
    const float* forwardProduct = tables.forwardProduct;
    const float* backwardProduct = tables.backwardProduct;
    float* const w0 = work[0];
    float* const w1 = count == 2 ? work[1] : work[0];
    for (int c = 0; c < count; ++c) toLanes(envelope[c], work[c], h);
    alignas(16) float carry[2][kSegments];
    // The pending forward corrections of segments 0-3 and 4-7 per channel.
    Float4 forward0a = zero, forward0b = zero, forward1a = zero, forward1b = zero;
    for (int pass = 0; pass < 2; ++pass) {
        // Backward over every segment at once, each from 0 (after the
        // previous pass's forward correction and floor).
        {
            Float4 y0a = zero, y0b = zero, y1a = zero, y1b = zero;
            for (int32_t t = segment - 1; t >= 0; --t) {
                const int32_t at = kSegments * t;
                const Float4 ka = load(coeff + at), kb = load(coeff + at + kLanes);
                Float4 e0a = load(w0 + at), e0b = load(w0 + at + kLanes);
                if (pass > 0) {
                    const Float4 pa = load(forwardProduct + at), pb = load(forwardProduct + at + kLanes);
                    e0a = simd::maximum(e0a + pa * forward0a, lowest);
                    e0b = simd::maximum(e0b + pb * forward0b, lowest);
                    if (count == 2) {
                        const Float4 e1a = simd::maximum(load(w1 + at) + pa * forward1a, lowest);
                        const Float4 e1b = simd::maximum(load(w1 + at + kLanes) + pb * forward1b, lowest);
                        y1a = step(y1a, e1a, ka, epsilon);
                        y1b = step(y1b, e1b, kb, epsilon);
                    }
                } else if (count == 2) {
                    y1a = step(y1a, load(w1 + at), ka, epsilon);
                    y1b = step(y1b, load(w1 + at + kLanes), kb, epsilon);
                }
                y0a = step(y0a, e0a, ka, epsilon);
                y0b = step(y0b, e0b, kb, epsilon);
                store(w0 + at, y0a);
                store(w0 + at + kLanes, y0b);
                if (count == 2) {
                    store(w1 + at, y1a);
                    store(w1 + at + kLanes, y1b);
                }
            }
        }
        // Each segment takes the true value that enters it from above.
        for (int c = 0; c < count; ++c) {
            const float* w = c == 0 ? w0 : w1;
            carry[c][kSegments - 1] = 0.0f;
            for (int i = kSegments - 2; i >= 0; --i)
                carry[c][i] = w[i + 1] + backwardProduct[i + 1] * carry[c][i + 1];
        }
        // Forward, each segment from 0 after the backward correction, the
        // unfloored values kept for now.
        {
            const Float4 in0a = load(carry[0]), in0b = load(carry[0] + kLanes);
            const Float4 in1a = load(carry[count - 1]), in1b = load(carry[count - 1] + kLanes);
            Float4 y0a = zero, y0b = zero, y1a = zero, y1b = zero;
            for (int32_t t = 0; t < segment; ++t) {
                const int32_t at = kSegments * t;
                const Float4 ka = load(coeff + at), kb = load(coeff + at + kLanes);
                const Float4 pa = load(backwardProduct + at), pb = load(backwardProduct + at + kLanes);
                y0a = step(y0a, load(w0 + at) + pa * in0a, ka, epsilon);
                y0b = step(y0b, load(w0 + at + kLanes) + pb * in0b, kb, epsilon);
                if (count == 2) {
                    y1a = step(y1a, load(w1 + at) + pa * in1a, ka, epsilon);
                    y1b = step(y1b, load(w1 + at + kLanes) + pb * in1b, kb, epsilon);
                    store(w1 + at, y1a);
                    store(w1 + at + kLanes, y1b);
                }
                store(w0 + at, y0a);
                store(w0 + at + kLanes, y0b);
            }
        }
        const int32_t last = kSegments * (segment - 1);
        for (int c = 0; c < count; ++c) {
            const float* w = c == 0 ? w0 : w1;
            carry[c][0] = 0.0f;
            for (int i = 1; i < kSegments; ++i)
                carry[c][i] = w[last + i - 1] + forwardProduct[last + i - 1] * carry[c][i - 1];
        }
        forward0a = load(carry[0]);
        forward0b = load(carry[0] + kLanes);
        forward1a = load(carry[count - 1]);
        forward1b = load(carry[count - 1] + kLanes);
    }
    // The last forward correction and floor, back to the linear layout.
    for (int c = 0; c < count; ++c) {
        const float* w = c == 0 ? w0 : w1;
        const Float4 ina = c == 0 ? forward0a : forward1a, inb = c == 0 ? forward0b : forward1b;
        float* linear = envelope[c];
        for (int32_t t = 0; t < segment; ++t) {
            const int32_t at = kSegments * t;
            alignas(16) float v[kSegments];
            store(v, simd::maximum(load(w + at) + load(forwardProduct + at) * ina, lowest));
            store(v + kLanes, simd::maximum(load(w + at + kLanes) + load(forwardProduct + at + kLanes) * inb, lowest));
            for (int i = 0; i < kSegments; ++i) linear[i * segment + t] = v[i];
        }
    }
}
