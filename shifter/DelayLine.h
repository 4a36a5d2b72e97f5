#pragma once
// A fixed delay of `length` samples for the dry path. The buffer is allocated
// at set-up (length + 2 floats); step() is the only audio-thread operation.

#include <cstdint>

struct DelayLine {
    float output = 0.0f;      // the sample that left the line at the last step
    float* buffer = nullptr;  // length + 2 floats
    int32_t length = 0;
    int32_t position = 0;

    // Audio thread: output becomes the sample that entered `length` steps ago.
    void step(float input) {
        output = buffer[position];
        buffer[position] = input;
        position += 1;
        if (position >= length)
            position = 0;
    }
};
