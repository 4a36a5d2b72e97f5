// The whole panel as the built module draws it, through its entry point and
// the vendor request, at fixed states: compared with the reference PNGs.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/editor/PanelPicture.h"
#include "tests/plugin/PluginHarness.h"

namespace {

constexpr float kOn = 1.0f;
constexpr float kOff = 0.0f;

// One picture to take: setUp runs on a fresh plug-in before the request, and the default of 0 idle
// periods lets most entries give just a name and a function.
struct PanelState {
    const char* name;
    std::function<void(PluginUnderTest&)> setUp;
    int idlePeriods = 0;
};

void set(PluginUnderTest& p, int32_t index, float value) { p.instance->setParameter(index, value); }

// The velocity must not be 0, because MIDI reads a note-on with velocity 0 as a note-off.
void noteOn(PluginUnderTest& p, uint8_t note) { p.sendMidi({{0x90, note, 100}}); }

// Wheels with physics on (inertia and gravity), the pitch wheel sent from
// the centre to 0.9 and the formant wheel to 0.2, then `frames` of audio.
std::function<void(PluginUnderTest&)> wheelsAfter(int frames) {
    // The frame count is captured by value, since the returned function runs long after this call
    // has ended.
    return [frames](PluginUnderTest& p) {
        set(p, 7, kOff);  // snap off, so the wheels aim at the values themselves
        set(p, 17, kOff);
        set(p, 2, 0.3f);  // smooth
        set(p, 3, 0.6f);  // inertia
        set(p, 4, 0.8f);  // gravity
        set(p, 13, 0.3f);
        set(p, 14, 0.6f);
        set(p, 15, 0.8f);
        set(p, 0, 0.9f);
        set(p, 12, 0.2f);
        // All ten settings are stored before any audio runs, so the frame count alone decides
        // which moment of the movement is pictured.
        p.process(frames, 512);
    };
}

// Each name is also the file name of the reference PNG: renaming a state means renaming its
// picture, and two states with one name would be compared with the same file.
std::vector<PanelState> panelStates() {
    std::vector<PanelState> states;
    // The names follow the steps of the parameter, which skip some semitone counts: k = 4 stores
    // 4/7 and is pictured as range_6.
    const char* rangeNames[7] = {"range_1", "range_2", "range_3", "range_4", "range_6", "range_12", "range_24"};
    for (int k = 0; k < 7; ++k)
        states.push_back({rangeNames[k], [k](PluginUnderTest& p) { set(p, 6, float(k) / 7.0f); }});
    states.push_back({"wheels_at_rest", wheelsAfter(44100 * 3)});
    states.push_back({"wheels_moving", wheelsAfter(8192)});
    states.push_back({"wheels_past_their_aim", wheelsAfter(20480)}); // both beyond their aim, swinging back
    states.push_back({"lock_on", [](PluginUnderTest& p) { set(p, 16, kOn); }});
    states.push_back({"snap_on", [](PluginUnderTest& p) {
                          set(p, 7, kOn);
                          set(p, 17, kOn);
                          set(p, 0, 0.61f);
                          set(p, 12, 0.33f);
                          p.process(44100 * 3);
                      }});
    // Same aims as snap_on, 0.61 and 0.33, and the same length of audio, so the two references
    // differ only by what snapping does.
    states.push_back({"snap_off", [](PluginUnderTest& p) {
                          set(p, 7, kOff);
                          set(p, 17, kOff);
                          set(p, 0, 0.61f);
                          set(p, 12, 0.33f);
                          p.process(44100 * 3);
                      }});
    states.push_back({"keyboard_marks", [](PluginUnderTest& p) {
                          set(p, 11, kOff); // eight voices: each note is a held key
                          // The engine takes over stored parameters at a block start, so a block
                          // has to run before the notes for them to arrive in eight-voice mode.
                          p.process(512);
                          // Key k is note 36 + k, so key 3 is sent as note 39 and key 10 as note
                          // 46.
                          noteOn(p, 36 + 3);  // key 3, D#2
                          noteOn(p, 36 + 16); // key 16, E3
                          noteOn(p, 36 + 10); // key 10, A#2, also the origin
                          set(p, 11, kOn);    // the constant key shows in constant mode
                          set(p, 9, 40.0f / 128.0f); // key 40, E5
                          set(p, 8, 10.0f / 49.0f);
                      }});
    states.push_back({"lamp_lit", [](PluginUnderTest& p) { p.process(2048, 512, 0.9f); }});
    // The same audio as lamp_lit; only the three further idle periods make the lamp fade.
    states.push_back({"lamp_fading", [](PluginUnderTest& p) { p.process(2048, 512, 0.9f); }, 3});
    states.push_back({"caption_half_faded", [](PluginUnderTest&) {}, 100});
    states.push_back({"caption_faded", [](PluginUnderTest&) {}, 200});
    return states;
}

// A new plug-in for each state keeps one state's settings out of the next picture. The check is an
// EXPECT, so one run reports every mismatch and writes all their pictures.
TEST(PanelPictures, FixedStatesMatchTheirReferences) {
    for (const PanelState& state : panelStates()) {
        SCOPED_TRACE(state.name);
        PluginUnderTest plugin;
        state.setUp(plugin);
        EXPECT_TRUE(matchesReference(requestPanel(*plugin.instance, state.idlePeriods), state.name));
    }
}

// Pictures taken without further idles must be equal to the last pixel. The one after 150 idles,
// taken in between, shows that the caption does change, without which the equality would prove
// little.
TEST(PanelPictures, ReopeningDrawsTheSamePanelWithTheCaptionRestarted) {
    PluginUnderTest plugin;
    set(plugin, 0, 0.7f);
    // The wheel gets time to reach 0.7 first; no audio runs between the requests, so it has no
    // reason to move from one picture to the next.
    plugin.process(44100 * 3);
    const PixelImage first = requestPanel(*plugin.instance);
    const PixelImage faded = requestPanel(*plugin.instance, 150);
    EXPECT_GT(differingPixels(first, faded), 0) << "the caption fades";
    EXPECT_EQ(differingPixels(first, requestPanel(*plugin.instance)), 0);
    // A host's window in between changes nothing either.
    ASSERT_EQ(plugin.dispatch(effEditOpen, 0, 0, nullptr), 1);
    plugin.dispatch(effEditIdle);
    ASSERT_EQ(plugin.dispatch(effEditClose), 1);
    // The window has to be closed by now: a request during an open editor is refused, and the
    // empty image would count as 656 * 392 = 257152 differing pixels.
    EXPECT_EQ(differingPixels(first, requestPanel(*plugin.instance)), 0);
}

// The positions count only with the flag; the plain requests pass 0.5 for both and still show the
// engine's own. The picture before and the one after must be equal, so the chosen positions may
// not stay behind in the plug-in.
TEST(PanelPictures, ChosenWheelPositionsAreDrawnAndThenPutBack) {
    PluginUnderTest plugin;
    const PixelImage asTheEngineHasThem = requestPanel(*plugin.instance);
    const PixelImage chosen = requestPanel(*plugin.instance, 0, kSnapshotWheelPositions, 0.25f, 0.75f);
    EXPECT_TRUE(matchesReference(chosen, "wheel_positions_chosen"));
    EXPECT_EQ(differingPixels(asTheEngineHasThem, requestPanel(*plugin.instance)), 0);
}

// Each case takes a request that would be accepted and spoils one thing, so the refusal has a
// single cause. The last line of the test sends an unspoilt one and gets 1.
TEST(PanelRequest, RefusedUnlessEverythingFits) {
    PluginUnderTest plugin;
    std::vector<uint8_t> buffer(4 * 656 * 392);
    struct Case {
        const char* what;
        std::function<void(EditorSnapshot&)> spoil;
        int32_t index = kEditorSnapshotIndex;
        intptr_t value = kEditorSnapshotValue;
        // A refused request still reports the panel's size, 656 x 392, once index, value and
        // record size are right. With one of those wrong the record has to stay untouched, and its
        // width and height remain 0.
        bool sizeReported = true;
    };
    const Case cases[] = {
        {"another vendor's index", [](EditorSnapshot&) {}, 0x50726553, kEditorSnapshotValue, false},
        {"another vendor's value", [](EditorSnapshot&) {}, kEditorSnapshotIndex, 0x41654373, false},
        {"a record of another size", [](EditorSnapshot& r) { r.recordSize -= 4; }, kEditorSnapshotIndex,
         kEditorSnapshotValue, false},
        {"no buffer", [](EditorSnapshot& r) { r.pixels = nullptr; }},
        {"a buffer one byte short", [](EditorSnapshot& r) { r.bufferSize -= 1; }},
        {"rows shorter than the panel", [](EditorSnapshot& r) { r.stride = 4 * 655; }},
        {"a negative number of idles", [](EditorSnapshot& r) { r.idlePeriods = -1; }},
        {"too many idles", [](EditorSnapshot& r) { r.idlePeriods = kMaxSnapshotIdlePeriods + 1; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new record for each case, because a size written in an earlier round would otherwise
        // pass for this round's answer.
        EditorSnapshot request;
        request.stride = 4 * 656;
        request.bufferSize = int32_t(buffer.size());
        request.pixels = buffer.data();
        c.spoil(request);
        EXPECT_EQ(plugin.dispatch(effVendorSpecific, c.index, c.value, &request), 0);
        EXPECT_EQ(request.width, c.sizeReported ? 656 : 0);
        EXPECT_EQ(request.height, c.sizeReported ? 392 : 0);
    }
    EXPECT_EQ(plugin.dispatch(effVendorSpecific, kEditorSnapshotIndex, kEditorSnapshotValue, nullptr), 0);

    // While a host has the editor open the request is refused and the
    // window stays as it is.
    ASSERT_EQ(plugin.dispatch(effEditOpen, 0, 0, nullptr), 1);
    // Nothing is wrong with this request, so the open window is the only cause of the refusal; the
    // same record is accepted after the close.
    EditorSnapshot request;
    request.stride = 4 * 656;
    request.bufferSize = int32_t(buffer.size());
    request.pixels = buffer.data();
    EXPECT_EQ(plugin.dispatch(effVendorSpecific, kEditorSnapshotIndex, kEditorSnapshotValue, &request), 0);
    EXPECT_EQ(plugin.dispatch(effEditClose), 1) << "the host's window was still open";
    EXPECT_EQ(plugin.dispatch(effVendorSpecific, kEditorSnapshotIndex, kEditorSnapshotValue, &request), 1);
}

} // namespace
