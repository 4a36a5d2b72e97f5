// The LV2 state is the VST build's bank chunk, byte for byte, in both
// directions; a restored state stays in force over the ports' stale values
// until the host moves a port; refused states change nothing.
#include <gtest/gtest.h>

#include <lv2/atom/atom.h>

#include <cmath>
#include <algorithm>
#include <cstring>
#include <vector>

#include "tests/lv2/Lv2Host.h"
#include "tests/plugin/PluginHarness.h"

namespace {

// Checks that an LV2 instance and the VST build hold equal state bytes and render equal samples
// when given the same settings, chunks, MIDI and audio. The tests read the state back through
// savedChunk and vstBankChunk and compare whole vectors without a tolerance, either between the
// two builds or with a copy taken earlier. The number of blocks already run is part of such a
// comparison: both sides must have run equally many before their audio can match. Each test makes
// its own instances, so nothing carries over from one to another.
struct Setting {
    int index;
    float value;
};

// The index serves both as LV2 control port and as VST parameter number, so one list sets up both
// builds. Entry 18 starts at 0, which lets the first test switch it on later.
const std::vector<Setting> kSettings = {{0, 0.8333333f}, {1, 0.3f}, {6, 4.0f / 7.0f}, {10, 1.0f}, {12, 0.25f},
                                        {16, 1.0f},      {18, 0.0f}};

// effGetChunk hands back a pointer to the plug-in's own buffer and returns its size; copying the
// bytes keeps the result usable after later calls. Index 0 asks for the bank, not for a single
// program.
std::vector<uint8_t> vstBankChunk(PluginUnderTest& vst) {
    void* data = nullptr;
    const intptr_t size = vst.dispatch(effGetChunk, 0, 0, &data);
    const auto* bytes = static_cast<const uint8_t*>(data);
    return std::vector<uint8_t>(bytes, bytes + size);
}

// Uses EXPECT because gtest's ASSERT macros need a function returning void. The early return keeps
// saved[0] from being read when nothing was stored.
std::vector<uint8_t> savedChunk(Lv2Instance& lv2) {
    std::vector<SavedProperty> saved;
    EXPECT_EQ(lv2.save(saved), LV2_STATE_SUCCESS);
    EXPECT_EQ(saved.size(), 1u);
    if (saved.size() != 1)
        return {};
    EXPECT_EQ(saved[0].key, lv2.urids.map(kLv2ChunkKeyUri));
    EXPECT_EQ(saved[0].type, lv2.urids.map(LV2_ATOM__Chunk));
    // Masked, so both flags must be set while further ones are allowed.
    EXPECT_EQ(saved[0].flags & (LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE), LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
    return saved[0].value;
}

SavedProperty chunkProperty(Lv2Instance& lv2, const std::vector<uint8_t>& bytes) {
    return {lv2.urids.map(kLv2ChunkKeyUri), lv2.urids.map(LV2_ATOM__Chunk), LV2_STATE_IS_POD, bytes};
}

// Feeds one mono signal to both inputs. The input must hold at least 256 * blocks samples, and the
// callers compare the outputs as one continuous stream, so left and right gather all blocks.
void runBlocks(Lv2Instance& lv2, const std::vector<float>& in, int blocks, std::vector<float>& left,
               std::vector<float>& right) {
    for (int b = 0; b < blocks; ++b)
        lv2.run(in.data() + 256 * b, in.data() + 256 * b, 256, left, right);
}

// A sample depends on its index alone, so two calls give identical input and a shorter signal is
// the start of a longer one.
std::vector<float> testSignal(int frames) {
    std::vector<float> x(static_cast<size_t>(frames));
    for (int t = 0; t < frames; ++t)
        x[t] = 0.3f * static_cast<float>(std::sin(0.0628 * t)) + 0.1f * static_cast<float>(std::sin(0.31 * t));
    return x;
}

TEST(Lv2State, SavesTheVstBankChunk) {
    Lv2Instance lv2(44100.0);
    ASSERT_TRUE(lv2.created());
    PluginUnderTest vst;
    for (const Setting& s : kSettings) {
        lv2.control(s.index) = s.value;
        vst.instance->setParameter(s.index, s.value);
    }
    lv2.activate();
    // Saved straight after the host set its ports, before a run took them...
    const std::vector<uint8_t> beforeRun = savedChunk(lv2);
    EXPECT_EQ(beforeRun.size(), 112u);
    EXPECT_EQ(beforeRun, vstBankChunk(vst));
    // ...and after.
    std::vector<float> in(256, 0.0f), l, r;
    lv2.run(in.data(), in.data(), 256, l, r);
    EXPECT_EQ(savedChunk(lv2), beforeRun);

    // Pitch bend moves the pitch wheel without its port: the state has it.
    const std::vector<uint8_t> bend = {0xE0, 0x00, 0x20};
    lv2.control(18) = 1.0f; // MIDI wheel on, from the next block
    vst.instance->setParameter(18, 1.0f);
    // A block of its own lets the switch take effect before the bend arrives with the next run.
    lv2.run(in.data(), in.data(), 256, l, r);
    vst.process(256, 256);
    lv2.run(in.data(), in.data(), 256, l, r, {bend});
    // No VST block follows: the chunk read next must already hold the bend.
    vst.sendMidi({bend});
    EXPECT_EQ(savedChunk(lv2), vstBankChunk(vst));
    float pitch = 0.0f;
    // The pitch is the second four-byte word; memcpy reads it without relying on alignment. The
    // bend's data bytes 0x00 and 0x20 make 32 * 128 = 4096 of 16383, about a quarter, and the
    // expected 8192 * 3.0518509e-05 is about 0.25 too.
    std::memcpy(&pitch, savedChunk(lv2).data() + 4, 4);
    EXPECT_EQ(pitch, 0x2000 * 3.0518509e-05f);
}

// Renders 40 blocks of the test signal.
void render(Lv2Instance& lv2, std::vector<float>& left, std::vector<float>& right) {
    runBlocks(lv2, testSignal(256 * 40), 40, left, right);
}

// The VST build rendering the same 40 blocks.
void renderVst(PluginUnderTest& vst, std::vector<float>& left, std::vector<float>& right) {
    const std::vector<float> in = testSignal(256 * 40);
    // processReplacing takes non-const channel pointers and overwrites its outputs, so the input
    // is copied block by block and each result is appended before the next call.
    std::vector<float> inL(256), inR(256), outL(256), outR(256);
    for (int b = 0; b < 40; ++b) {
        std::copy(in.begin() + 256 * b, in.begin() + 256 * (b + 1), inL.begin());
        std::copy(in.begin() + 256 * b, in.begin() + 256 * (b + 1), inR.begin());
        float* i[2] = {inL.data(), inR.data()};
        float* o[2] = {outL.data(), outR.data()};
        vst.instance->processReplacing(i, o, 256);
        left.insert(left.end(), outL.begin(), outL.end());
        right.insert(right.end(), outR.begin(), outR.end());
    }
}

TEST(Lv2State, ARunningInstanceTakesAVstChunkOverPortsLeftAsTheyWere) {
    PluginUnderTest made;
    for (const Setting& s : kSettings)
        made.instance->setParameter(s.index, s.value);
    const std::vector<uint8_t> bank = vstBankChunk(made);

    // Running on its default ports, the instance loads the chunk, and renders
    // as the VST build does after loading it at the same point.
    Lv2Instance restored(44100.0);
    ASSERT_TRUE(restored.created());
    restored.activate();
    std::vector<float> silence(256, 0.0f), l, r;
    // This block takes in the default port values. From here on they are stale and must not
    // override the chunk.
    restored.run(silence.data(), silence.data(), 256, l, r);
    ASSERT_EQ(restored.restore({chunkProperty(restored, bank)}), LV2_STATE_SUCCESS);
    EXPECT_EQ(savedChunk(restored), bank);

    PluginUnderTest vst;
    // Matches the one block the LV2 side has run, so both load the chunk at the same place in
    // their streams.
    vst.process(256, 256);
    ASSERT_EQ(vst.dispatch(effSetChunk, 0, static_cast<intptr_t>(bank.size()), const_cast<uint8_t*>(bank.data())), 1);
    std::vector<float> l1, r1, l2, r2;
    render(restored, l1, r1);
    renderVst(vst, l2, r2);
    EXPECT_TRUE(l1 == l2 && r1 == r2);

    // A port the host moves afterwards takes over: Mix 0 is the input delayed
    // by the latency, exactly.
    restored.control(1) = 0.0f;
    const std::vector<float> in = testSignal(256 * 40), more = testSignal(256 * 60);
    std::vector<float> l3, r3;
    runBlocks(restored, more, 60, l3, r3);
    const int latency = static_cast<int>(restored.latency());
    ASSERT_EQ(latency, 2048);
    // l3 began empty, so index 0 is the first sample after the port moved. The first 2048 samples
    // still stem from earlier input; then l3[2048] must equal more[0], and so on up to index
    // 15359.
    for (int t = latency; t < static_cast<int>(more.size()); ++t)
        ASSERT_EQ(l3[t], more[t - latency]) << t;
}

TEST(Lv2State, PortsAHostRestoresWithAStateCount) {
    // A session's ports hold the settings; its state an older chunk.
    PluginUnderTest vst;
    // Comes from a fresh instance, so it holds the defaults and not kSettings.
    const std::vector<uint8_t> older = vstBankChunk(vst);
    Lv2Instance reloaded(44100.0), fromPorts(44100.0);
    ASSERT_TRUE(reloaded.created() && fromPorts.created());
    for (const Setting& s : kSettings) {
        reloaded.control(s.index) = s.value;
        fromPorts.control(s.index) = s.value;
    }
    // Restored after the ports were written but before any run has taken them: here their values
    // are news and win over the chunk, unlike in the running instance above.
    ASSERT_EQ(reloaded.restore({chunkProperty(reloaded, older)}), LV2_STATE_SUCCESS);
    reloaded.activate();
    fromPorts.activate();
    std::vector<float> l1, r1, l2, r2;
    render(reloaded, l1, r1);
    render(fromPorts, l2, r2);
    EXPECT_TRUE(l1 == l2 && r1 == r2);
    EXPECT_EQ(savedChunk(reloaded), savedChunk(fromPorts));
}

TEST(Lv2State, OlderLayoutsLoadAsInTheVstBuild) {
    // An 84-byte bank holds an 80-byte program; a 1104-byte one a 1100-byte program.
    for (size_t size : {84u, 108u, 1104u, 1100u}) {
        std::vector<uint8_t> bytes(size, 0);
        // Word 0 stays zero and word k gets k / 100. With 84 bytes the last is k = 20, holding
        // 0.2; with 1104 it is k = 275, holding 2.75, so values above 1 are compared as well.
        for (size_t k = 1; 4 * k + 4 <= size; ++k) {
            const float v = 0.01f * static_cast<float>(k);
            std::memcpy(&bytes[4 * k], &v, 4);
        }
        PluginUnderTest vst;
        ASSERT_EQ(vst.dispatch(effSetChunk, 0, static_cast<intptr_t>(size), bytes.data()), 1) << size;
        Lv2Instance lv2(44100.0);
        ASSERT_TRUE(lv2.created());
        ASSERT_EQ(lv2.restore({chunkProperty(lv2, bytes)}), LV2_STATE_SUCCESS) << size;
        EXPECT_EQ(savedChunk(lv2), vstBankChunk(vst)) << size;
    }
}

TEST(Lv2State, RefusedStatesChangeNothing) {
    Lv2Instance lv2(44100.0);
    ASSERT_TRUE(lv2.created());
    lv2.control(1) = 0.25f;
    lv2.activate();
    std::vector<float> in(256, 0.0f), l, r;
    lv2.run(in.data(), in.data(), 256, l, r);
    const std::vector<uint8_t> before = savedChunk(lv2);

    const LV2_URID key = lv2.urids.map(kLv2ChunkKeyUri), chunk = lv2.urids.map(LV2_ATOM__Chunk);
    // The wrongly typed property has the valid size of 112 bytes, so only its type can be the
    // reason for refusal. The empty one is present, hence the unknown error and not the missing
    // property one.
    const struct {
        const char* what;
        std::vector<SavedProperty> state;
        LV2_State_Status status;
    } cases[] = {
        {"no property", {}, LV2_STATE_ERR_NO_PROPERTY},
        {"another type", {{key, lv2.urids.map(LV2_ATOM__String), 0, std::vector<uint8_t>(112, 0)}},
         LV2_STATE_ERR_BAD_TYPE},
        {"a size no layout has", {{key, chunk, 0, std::vector<uint8_t>(200, 0)}}, LV2_STATE_ERR_UNKNOWN},
        {"empty", {{key, chunk, 0, {}}}, LV2_STATE_ERR_UNKNOWN},
    };
    // One instance goes through all cases, so each refusal is checked against the same starting
    // state.
    for (const auto& c : cases) {
        EXPECT_EQ(lv2.restore(c.state), c.status) << c.what;
        EXPECT_EQ(savedChunk(lv2), before) << c.what;
    }
}

TEST(Lv2State, WithoutAUridMapThereIsNoStateButTheAudioRuns) {
    Lv2Instance lv2(44100.0, false);
    ASSERT_TRUE(lv2.created());
    std::vector<SavedProperty> saved;
    EXPECT_EQ(lv2.save(saved), LV2_STATE_ERR_NO_FEATURE);
    EXPECT_TRUE(saved.empty());
    lv2.activate();
    const std::vector<float> in = testSignal(256 * 12);
    std::vector<float> l, r;
    runBlocks(lv2, in, 12, l, r);
    double energy = 0.0;
    // Skips the 2048 samples of latency and sums the other 3072 - 2048 = 1024. The input's mean
    // square is 0.09 / 2 + 0.01 / 2 = 0.05, about 51 over that span, so a limit of 1 asks for
    // sound without fixing its level.
    for (size_t t = 2048; t < l.size(); ++t)
        energy += static_cast<double>(l[t]) * l[t];
    EXPECT_GT(energy, 1.0);
}

} // namespace
