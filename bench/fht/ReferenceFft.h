#pragma once
// A textbook iterative radix-2 complex FFT, used only as the yardstick of the
// transform benchmark: N/2 complex points held as N interleaved floats, the
// same data size as one Hartley frame of N floats. Tables built once.

#include <cstdint>
#include <vector>

class ReferenceFft {
public:
    explicit ReferenceFft(int32_t floats);  // floats = 2 * points, a power of two
    void forward(float* interleaved) const;

private:
    int32_t points;
    std::vector<int32_t> reversal;  // bit-reversed index of each point
    std::vector<float> roots;       // (cos, sin) of -2 pi k / points, k < points / 2
};
