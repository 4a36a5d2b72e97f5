#pragma once
// Reference sums and helpers for the transform tests.

#include "shifter/Fht.h"

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace fht_test {

// Direct O(N^2) discrete Hartley transform in long double:
// T[m] = sum_n x[n] cas(2 pi n m / N).
std::vector<long double> naiveHartley(const std::vector<float>& x);

// Direct discrete Fourier transform X[k] = sum_n x[n] e^(-2 pi j n k / N),
// k = 0 .. N/2, as separate real and imaginary parts.
void naiveFourier(const std::vector<float>& x, std::vector<long double>& re, std::vector<long double>& im);

// Uniform values in [-1, 1) from a fixed seed.
std::vector<float> randomSignal(int32_t n, uint32_t seed);

// Root mean square of a sequence.
long double rms(const std::vector<long double>& v);

// One of the bodies of the transform, by name, so that every case runs
// against both.
struct Body {
    const char* name;
    void (Fht::*run)(float*) const;
};
extern const Body bodies[3];
inline void PrintTo(const Body& body, std::ostream* out) { *out << body.name; }

// N floats in a 16-byte aligned block with canary words on either side, to
// catch writes outside the array.
class GuardedFrame {
public:
    explicit GuardedFrame(int32_t n);
    ~GuardedFrame();
    GuardedFrame(const GuardedFrame&) = delete;
    GuardedFrame& operator=(const GuardedFrame&) = delete;

    float* data() { return block + guardFloats; }
    float& operator[](int32_t i) { return data()[i]; }
    void load(const std::vector<float>& v);
    std::vector<float> values() const;
    bool guardsIntact() const;

private:
    static constexpr int32_t guardFloats = 8;  // keeps the data 16-byte aligned
    int32_t n;
    float* block;
};

} // namespace fht_test
