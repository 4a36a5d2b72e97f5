#pragma once
// What both window tests share: the host callback that records automation,
// the headless picture of the test editor at a given knob value, and the
// plug-in path.
#include <mutex>
#include <string>
#include <vector>

#include "kit/PixelImage.h"
#include "vst/VstAbi.h"

namespace kittest {

struct Automation {
    int32_t index;
    float value;
};

// Records every audioMasterAutomate; answers the version query. The notices
// may come from the editor window's own thread (X11), so it locks.
struct RecordingHost {
    intptr_t answer(AEffect*, int32_t opcode, int32_t index, intptr_t, void*, float opt) {
        if (opcode == audioMasterVersion) return 2400;
        if (opcode == audioMasterAutomate) {
            std::lock_guard<std::mutex> hold(mutex);
            automatedList.push_back({index, opt});
        }
        return 0;
    }
    std::vector<Automation> automated() const {
        std::lock_guard<std::mutex> hold(mutex);
        return automatedList;
    }

private:
    mutable std::mutex mutex;
    std::vector<Automation> automatedList;
};

// The test editor drawn without a window, with the knob at `value`.
PixelImage headlessPicture(float value);

} // namespace kittest
