#pragma once
// What both window tests share: the host callback that records automation,
// the headless picture of the test editor at a given knob value, and the
// plug-in path.
#include <string>
#include <vector>

#include "kit/PixelImage.h"
#include "vst/VstAbi.h"

namespace kittest {

struct Automation {
    int32_t index;
    float value;
};

// Records every audioMasterAutomate; answers the version query.
struct RecordingHost {
    std::vector<Automation> automated;
    intptr_t answer(AEffect*, int32_t opcode, int32_t index, intptr_t, void*, float opt) {
        if (opcode == audioMasterVersion) return 2400;
        if (opcode == audioMasterAutomate) automated.push_back({index, opt});
        return 0;
    }
};

// The test editor drawn without a window, with the knob at `value`.
PixelImage headlessPicture(float value);

} // namespace kittest
