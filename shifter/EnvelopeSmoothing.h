#pragma once
// The envelope estimate of the formant correction: two passes of a one-pole
// filter across frequency (backward, then forward with a floor), run as eight
// segments of the spectrum side by side in the lanes of two vectors.
//
// The filter y[k] = e[k] + c[k] * (y[k-1] - e[k]) + eps is linear in y, so a
// segment run from a start value of 0 differs from the true run by the
// segment's incoming value times the product of the coefficients so far;
// that product is a table, and a second pass over the segment adds it. The
// first segment in each direction is exactly the plain recursion; the others
// agree with it to single-precision rounding.
//
// Tables and work arrays are 16-byte aligned; H is a multiple of 16.
// Audio thread for smoothEnvelopes; set-up thread for buildEnvelopeTables.

#include <cstdint>

struct EnvelopeTables {
    // In the lane layout: element 8t + i belongs to bin i * H/8 + t.
    const float* coeff;           // c
    const float* forwardProduct;  // product of c over the segment's bins up to this one
    const float* backwardProduct; // product of c over the segment's bins from this one to its end
};

// Fills the three H-float tables of the lane layout from the H coefficients.
void buildEnvelopeTables(const float* coeff, int32_t h, float* laneCoeff, float* forwardProduct,
                         float* backwardProduct);

// Smooths `channels` (1 or 2) envelopes of H floats in place; work holds one
// H-float array per channel. Values of the forward pass below `floor` are
// stored as `floor`, while the filter runs on unfloored values.
void smoothEnvelopes(float* const* envelope, float* const* work, int channels, const EnvelopeTables& tables,
                     int32_t h, float eps, float floor);
