#pragma once
// FuzzInput: reads typed values from a fuzzer's byte string, front to back.
// Once the bytes run out every read gives zero, so a short input is simply a
// short session. Floats come either from a table of awkward values (NaN,
// infinities, denormals, huge and tiny numbers, the ends of 0..1) or as raw
// bit patterns, so both the special cases and the whole float space are
// reached quickly.

#include <cstddef>
#include <cstdint>
#include <cstring>

class FuzzInput {
public:
    FuzzInput(const uint8_t* data, size_t size) : next(data), left(size) {}

    bool empty() const { return left == 0; }
    size_t remaining() const { return left; }

    uint8_t byte() {
        if (left == 0)
            return 0;
        --left;
        return *next++;
    }
    uint16_t u16() { return static_cast<uint16_t>(byte() | byte() << 8); }
    uint32_t u32() { return static_cast<uint32_t>(u16()) | static_cast<uint32_t>(u16()) << 16; }
    int32_t i32() { return static_cast<int32_t>(u32()); }

    // Copies up to count bytes into to; the rest of `to` is left as it was.
    size_t copy(uint8_t* to, size_t count) {
        const size_t n = count < left ? count : left;
        if (n > 0)
            std::memcpy(to, next, n);
        next += n;
        left -= n;
        return n;
    }

    // A float for a parameter, a rate or a level: awkward values, raw bits,
    // or a plain value in 0..1.
    float anyFloat();

    // An index that is usually in 0..count-1 but sometimes anything at all.
    int32_t index(int32_t count);

private:
    const uint8_t* next;
    size_t left;
};
