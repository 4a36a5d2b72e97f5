/*
 * Draws floats and indexes from the input: a first byte picks the kind of value and the bytes
 * after it supply the value, so equal input gives equal draws.
 */
#include "fuzz/FuzzInput.h"

#include <cfloat>
#include <cmath>
#include <limits>

namespace {

float fromBits(uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

} // namespace

float FuzzInput::anyFloat() {
    // After the input ends kind is 0, so the result is the table's first entry, a quiet NaN, and
    // not 0.0.
    const uint8_t kind = byte();
    if (kind < 40) {
        static const float awkward[] = {
            std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::quiet_NaN(),
            fromBits(0x7F800001u), // signalling NaN
            fromBits(0xFFFFFFFFu), std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
            std::numeric_limits<float>::denorm_min(), -std::numeric_limits<float>::denorm_min(),
            fromBits(0x007FFFFFu), // largest denormal
            FLT_MIN, -FLT_MIN, FLT_MAX, -FLT_MAX, 1e30f, -1e30f, 1e10f, -1e10f, 65536.0f, -65536.0f,
            0.0f, -0.0f, 1.0f, -1.0f, 0.5f, 0.99999994f, 1.0000001f, 2.0f, 7.0f, 128.0f, 1e-10f, 1e-30f,
            0.14285715f, 0.71428573f, 0.85714287f, 0.48979592f, 0.1875f, 44100.0f, 96000.0f, 192000.0f, 1.0f / 3.0f};
        // The table's 40 entries match the limit of 40 above, so each has one byte value; an added
        // entry needs a higher limit to be reached.
        return awkward[kind % (sizeof awkward / sizeof awkward[0])];
    }
    if (kind < 120)
        return fromBits(u32());
    return static_cast<float>(u16()) / 65535.0f;
}

int32_t FuzzInput::index(int32_t count) {
    const uint8_t kind = byte();
    if (kind < 16)
        return i32();
    return static_cast<int32_t>(byte() % static_cast<uint32_t>(count));
}
