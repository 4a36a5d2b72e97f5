/*
 * Pulls audio from the reader, pushes it through the effect and hands the result to the writer,
 * one block at a time, until the input and the silent tail are used up. A running count of frames
 * fed is the clock: it decides which MIDI events are due and where the next block must stop. Two
 * further counters, both starting at the latency, govern how much silence is fed and how much
 * early output is discarded. One interleaved buffer serves both directions, which works because
 * its input is copied out before the effect runs.
 */
#include "tools/sondrel-render/BlockRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace {

// A VstEvents list of up to `capacity` MIDI events, laid out as the ABI wants
// it: the count, a reserved word, then the pointers.
class EventList {
public:
    // Both arrays get their full size here and do not grow, so the pointers that add() stores into
    // midi_ stay valid.
    explicit EventList(size_t capacity)
        : storage_(new intptr_t[2 + std::max<size_t>(capacity, 2)]()), midi_(std::max<size_t>(capacity, 1)) {}

    void clear() { count_ = 0; }
    void add(const ScheduledMidiEvent& e) {
        if (count_ >= midi_.size())
            return; // sized for the most events that share a frame; never reached
        VstMidiEvent& m = midi_[count_];
        // Slots are reused after clear(), so remnants of an earlier event are wiped first.
        std::memset(&m, 0, sizeof m);
        m.type = kVstMidiType;
        m.byteSize = sizeof(VstMidiEvent);
        m.deltaFrames = 0;
        m.flags = kVstMidiEventIsRealtime;
        std::memcpy(m.midiData, e.bytes, 3);
        list()->events[count_] = reinterpret_cast<VstEvent*>(&m);
        ++count_;
    }
    size_t size() const { return count_; }
    VstEvents* list() { return reinterpret_cast<VstEvents*>(storage_.get()); }
    // Call after the last add() and before sending the list: the count the effect reads is written
    // here and not by add().
    void finish() {
        list()->numEvents = int32_t(count_);
        list()->reserved = 0;
    }

private:
    std::unique_ptr<intptr_t[]> storage_;
    std::vector<VstMidiEvent> midi_;
    size_t count_ = 0;
};

} // namespace

// `events` must be sorted by frame, because they are consumed front to back and grouped by equal
// neighbours. `blockSize` must be positive.
RenderSummary renderBlocks(PluginInstance& plugin, AudioFileReader& input, AudioFileWriter& output,
                           const std::vector<ScheduledMidiEvent>& events, int blockSize, int compensatedLatency,
                           bool showProgress) {
    const AEffect& effect = *plugin.effect();
    const int channels = input.channels();
    const size_t block = size_t(blockSize);
    const int inputCount = std::max(effect.numInputs, 1);
    // At least two output buffers exist even for an effect with fewer outputs.
    const int outputCount = std::max(effect.numOutputs, 2);

    // Two file channels (a mono file duplicated), a silent buffer for extra inputs, the outputs.
    std::vector<std::vector<float>> fileChannels(2, std::vector<float>(block, 0.0f));
    std::vector<float> silence(block, 0.0f);
    std::vector<std::vector<float>> outputs(size_t(outputCount), std::vector<float>(block, 0.0f));
    std::vector<float*> inputPointers(size_t(inputCount), nullptr);
    std::vector<float*> outputPointers(size_t(outputCount), nullptr);
    for (int i = 0; i < inputCount; ++i)
        inputPointers[size_t(i)] = i < 2 ? fileChannels[channels == 1 ? 0 : size_t(i)].data() : silence.data();
    for (int i = 0; i < outputCount; ++i)
        outputPointers[size_t(i)] = outputs[size_t(i)].data();
    std::vector<float> interleaved(block * size_t(channels));

    // Finds the longest run of events on one frame, which sets the list's capacity: frames 0, 0,
    // 480, 480, 480, 960 give 3.
    size_t mostAtOnce = 0;
    for (size_t i = 0; i < events.size();) {
        size_t j = i;
        while (j < events.size() && events[j].frame == events[i].frame)
            ++j;
        mostAtOnce = std::max(mostAtOnce, j - i);
        i = j;
    }
    EventList eventList(mostAtOnce);

    RenderSummary summary;
    const int64_t latency = std::max(compensatedLatency, 0);
    const int64_t expectedTotal = input.frames() + latency;
    ProgressBar progress(expectedTotal, showProgress);

    int64_t position = 0;     // frames fed so far
    int64_t toDrop = latency; // output frames still to drop
    // Silent frames still to feed. Matching toDrop is what makes the output as long as the input.
    int64_t tailLeft = latency;
    bool inputEnded = false;
    size_t nextEvent = 0;

    while (true) {
        // Events at this frame (and any left behind before it) go out before the block.
        eventList.clear();
        while (nextEvent < events.size() && events[nextEvent].frame <= position)
            eventList.add(events[nextEvent++]);
        if (eventList.size() > 0) {
            eventList.finish();
            plugin.dispatch(effProcessEvents, 0, 0, eventList.list(), 0.0f);
            summary.eventsSent += int64_t(eventList.size());
        }

        int64_t wanted = int64_t(block);
        // Stops the block short of the next event: at position 1000 with blocks of 512 and an
        // event at 1200, 200 frames are asked for. Events due now are already sent, so this is at
        // least 1.
        if (nextEvent < events.size())
            wanted = std::min(wanted, events[nextEvent].frame - position);

        int64_t frames = 0;
        if (!inputEnded) {
            frames = input.read(interleaved.data(), wanted);
            // A short read that still brought frames is processed as usual; the tail starts on the
            // next turn.
            if (frames < wanted)
                inputEnded = true;
            for (int c = 0; c < channels; ++c)
                for (int64_t f = 0; f < frames; ++f)
                    fileChannels[size_t(c)][size_t(f)] = interleaved[size_t(f * channels + c)];
            summary.framesIn += frames;
        }
        // With no latency the loop ends here at once, and events beyond the last frame fed are not
        // sent.
        if (frames == 0) {
            if (tailLeft == 0)
                break;
            frames = std::min(wanted, tailLeft);
            tailLeft -= frames;
            for (auto& channel : fileChannels)
                std::fill(channel.begin(), channel.begin() + frames, 0.0f);
        }

        // Outputs the effect leaves untouched are then silent instead of repeating the last block.
        for (auto& channel : outputs)
            std::fill(channel.begin(), channel.begin() + frames, 0.0f);
        plugin.processReplacing(inputPointers.data(), outputPointers.data(), int32_t(frames));
        position += frames;

        // With a latency of 700 and full blocks of 512, the first block is dropped whole, and the
        // second loses 188 frames and keeps 324.
        int64_t skip = std::min(toDrop, frames);
        toDrop -= skip;
        int64_t kept = frames - skip;
        for (int c = 0; c < channels; ++c) {
            // A stereo file through a one-output effect gets that output on both sides; a mono
            // file takes the first output alone.
            const float* out = outputs[size_t(std::min(c, std::max(effect.numOutputs, 1) - 1))].data();
            for (int64_t f = 0; f < kept; ++f) {
                float v = out[size_t(skip + f)];
                interleaved[size_t(f * channels + c)] = v;
                // Dropped frames do not count towards the peak.
                if (std::fabs(v) > summary.peak)
                    summary.peak = std::fabs(v);
            }
        }
        // `kept` is 0 while whole blocks are being dropped, which write() accepts.
        output.write(interleaved.data(), kept);
        summary.framesOut += kept;
        progress.update(position);
    }
    progress.finish();
    return summary;
}
