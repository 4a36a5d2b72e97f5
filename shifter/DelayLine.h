#pragma once
// A fixed delay of `length` samples for the dry path. The buffer is allocated
// at set-up (length + 2 floats, 16-byte aligned); step() is the only
// audio-thread operation and must only be called while a buffer is held
// (the bank is ready).

#include <cstdint>

struct DelayLine {
    float output = 0.0f;      // the sample that left the line at the last step
    float* buffer = nullptr;  // length + 2 floats
    int32_t length = 0;
    int32_t position = 0;

    DelayLine() = default;
    ~DelayLine() { release(); }
    DelayLine(const DelayLine&) = delete;
    DelayLine& operator=(const DelayLine&) = delete;

    // Audio thread: output becomes the sample that entered `length` steps ago.
    void step(float input) {
        output = buffer[position];
        buffer[position] = input;
        position += 1;
        if (position >= length)
            position = 0;
    }

    // Set-up thread. Frees the old buffer and allocates a silent one for a
    // delay of newLength samples (position 0, output 0). When memory is short
    // it returns false and holds no buffer (length 0).
    bool resize(int32_t newLength);

    // Set-up thread. Frees the buffer; length becomes 0.
    void release();
};
