#pragma once
// What the editor window tests of both platforms check: the panel's size,
// how long the caption takes to go, and the controls they drag.
#include <cstdint>

namespace editorwindow {

constexpr int kWidth = 656;
constexpr int kHeight = 392;
// The caption fades out over 200 lamp periods of 40 ms after each open, one
// step per idle at most, so it takes longer where idles come slower (the
// sanitizer builds); the comparison is made once it has gone (and the lamp
// has decayed).
constexpr int kFadedIdlePeriods = 220;

// Controls dragged upwards from their middle, and the parameter each shows.
struct Drag {
    const char* control;
    int x, y;
    int32_t parameter;
};
constexpr Drag kDrags[] = {
    {"pitch wheel", 160, 153, 0},
    {"Smooth knob", 248, 294, 2},
};

} // namespace editorwindow
