#pragma once
// The render loop: streams the input file through the effect in blocks of at
// most the configured size, split at MIDI event times, and writes the output.
//
// Events are sent with effProcessEvents before the block that starts at
// their frame (deltaFrames is therefore 0). A mono file feeds every input of
// the effect with the same buffer; the output file has the input's channels.
// With latency compensation, `latency` frames of silence follow the input and
// the first `latency` output frames are dropped, so the output lines up with
// the input and has its length.

#include <cstdint>
#include <vector>

#include "tools/sondrel-render/AudioFile.h"
#include "tools/sondrel-render/MidiEvents.h"
#include "tools/sondrel-render/ProgressBar.h"
#include "vst/host/PluginLibrary.h"

struct RenderSummary {
    int64_t framesIn = 0;
    int64_t framesOut = 0;
    int64_t eventsSent = 0;
    float peak = 0.0f; // largest absolute output sample
};

RenderSummary renderBlocks(PluginInstance& plugin, AudioFileReader& input, AudioFileWriter& output,
                           const std::vector<ScheduledMidiEvent>& events, int blockSize, int compensatedLatency,
                           bool showProgress);
