// sondrel-render driving the real Sondrel module: the musician's units land on
// the right parameters, notes switch to eight-voice mode, presets round-trip,
// bad presets are refused, and latency compensation lines the output up.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/render/AudioFixtures.h"
#include "tests/render/SmfBuilder.h"
#include "tests/render/ToolRun.h"

namespace {

const std::string kSondrel = RENDER_SONDREL_MODULE;

std::string describe(const ToolResult& r) {
    return "exit status " + std::to_string(r.status) + "\nstdout: " + r.out + "\nstderr: " + r.err;
}

// A macro because GTEST_SKIP returns from the function it stands in; inside a helper it would
// leave the helper and let the test run on.
#define REQUIRE_SONDREL()                                                                                          \
    if (kSondrel.empty() || !fileExists(kSondrel))                                                                 \
    GTEST_SKIP() << "the Sondrel module is not part of this build"

} // namespace

struct UnitsCase {
    const char* what;
    std::vector<std::string> args;
    std::vector<std::pair<int, float>> expected; // parameter index, value
};

class SondrelUnits : public testing::TestWithParam<UnitsCase> {};

// Runs the tool with --list and no audio files, then reads the resulting parameter values from its
// output. The comparison is exact, so the table computes its values in double and rounds to float
// once.
TEST_P(SondrelUnits, MapOntoTheWheelParameters) {
    REQUIRE_SONDREL();
    const UnitsCase& c = GetParam();
    std::vector<std::string> args = {kSondrel, "--list"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    ToolResult r = runTool(args);
    ASSERT_EQ(r.status, 0) << c.what << "\n" << describe(r);
    Listing l = parseListing(r.out);
    // Checked first because the loop below indexes the list without a bounds check.
    ASSERT_EQ(l.values.size(), 20u) << r.out;
    for (auto [index, value] : c.expected)
        EXPECT_EQ(l.values[size_t(index)], value) << c.what << ": parameter " << index << "\n" << r.out;
}

// This step spans 48 semitones in total, +-24, with a Snap grid of 2 semitones.
constexpr float kRange48 = 6.0f / 7.0f;

// A wheel value is 0.5 plus the shift over the full span: 3 semitones over 24 give 0.625, over 48
// they give 0.5625. At Range=0 the span is +-1, so a shift of 1 reaches the end of the wheel, 1.0.
// A shift off the grid also clears Snap (7) or, for formants, Snap timbre (17). Cases are named by
// index because test names cannot hold the spaces and punctuation of the labels.
INSTANTIATE_TEST_SUITE_P(
    Table, SondrelUnits,
    testing::Values(
        UnitsCase{"defaults", {}, {{0, 0.5f}, {1, 1.0f}, {6, 0.71428573f}, {7, 1.0f}, {10, 0.0f}, {11, 1.0f}}},
        UnitsCase{"whole semitones keep Snap", {"--pitch", "5"}, {{0, float(0.5 + 5.0 / 24)}, {7, 1.0f}}},
        UnitsCase{"down to the end of the wheel", {"--pitch", "-12"}, {{0, 0.0f}, {7, 1.0f}}},
        UnitsCase{"a fraction turns Snap off", {"--pitch", "2.5"}, {{0, float(0.5 + 2.5 / 24)}, {7, 0.0f}}},
        UnitsCase{"odd shift off the 2-semitone grid of Range 48",
                  {"--set", "Range=0.85714287", "--pitch", "3"},
                  {{6, kRange48}, {0, float(0.5 + 3.0 / 48)}, {7, 0.0f}}},
        UnitsCase{"even shift on the grid of Range 48",
                  {"--set", "6=0.85714287", "--pitch", "-24"},
                  {{0, 0.0f}, {7, 1.0f}}},
        UnitsCase{"narrowest Range", {"--set", "Range=0", "--pitch", "1"}, {{0, 1.0f}}},
        UnitsCase{"formant moves the second wheel and preserves formants",
                  {"--formant", "3"},
                  {{12, float(0.5 + 3.0 / 24)}, {10, 1.0f}, {17, 1.0f}, {0, 0.5f}}},
        UnitsCase{"fractional formant turns Snap timbre off, not Snap",
                  {"--formant", "-0.5"},
                  {{12, float(0.5 - 0.5 / 24)}, {17, 0.0f}, {7, 1.0f}}},
        UnitsCase{"mix in percent", {"--mix", "25"}, {{1, 0.25f}}},
        UnitsCase{"preserve formants alone", {"--preserve-formants"}, {{10, 1.0f}, {12, 0.5f}}},
        UnitsCase{"names by any letter case", {"--set", "preserve FORMANTS=1", "--set", "mix=0.5"},
                  {{10, 1.0f}, {1, 0.5f}}}),
    [](const testing::TestParamInfo<UnitsCase>& param) { return "case" + std::to_string(param.index); });

// The limit follows the Range set on the same command line: 25 is refused at +-24, and -2 at +-1.
// Range=1 has no span to convert semitones with, and NONE matches two parameters, so neither can
// be resolved.
TEST(SondrelRender, ShiftsOutsideTheRangeAndAmbiguousNamesAreRefused) {
    REQUIRE_SONDREL();
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    const Case cases[] = {
        {{"--pitch", "12.5"}, "outside the Range of +-12"},
        {{"--formant", "-13"}, "outside the Range of +-12"},
        {{"--set", "Range=0", "--pitch", "-2"}, "outside the Range of +-1"},
        {{"--set", "Range=0.85714287", "--pitch", "25"}, "outside the Range of +-24"},
        {{"--set", "Range=1", "--pitch", "1"}, "selects no span"},
        {{"--set", "NONE=1"}, "is ambiguous (indices 18, 19)"},
    };
    std::string dir = scratchFolder();
    writeWav(dir + "/in.wav", noise(1, 44100, 1000, 5));
    // The cases share one output path, so a file written by one refused run would also fail the
    // checks after it.
    for (const Case& c : cases) {
        std::vector<std::string> args = {kSondrel, dir + "/in.wav", dir + "/out.wav"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        ToolResult r = runTool(args);
        EXPECT_EQ(r.status, 4) << describe(r);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << describe(r);
        EXPECT_FALSE(fileExists(dir + "/out.wav"));
    }
}

// Parameter 11, Constant on, starts at 1. A note turns it to 0 unless the command line sets it,
// and then the given value stands, even an in-between one such as 0.5.
TEST(SondrelRender, NotesSwitchToEightVoicesUnlessConstantModeIsAsked) {
    REQUIRE_SONDREL();
    std::string dir = scratchFolder();
    writeWav(dir + "/in.wav", noise(1, 44100, 4410, 9));
    SmfTrack bendOnly;
    // The data bytes carry the low seven bits first: 0x50 x 128 + 0 is 10240, above the centre of
    // 8192, so this is a real bend and not a neutral one.
    bendOnly.event(0, {0xe0, 0x00, 0x50}).end();
    writeBytes(dir + "/bend.mid", buildSmf(0, 96, {bendOnly}));
    struct Case {
        std::vector<std::string> args;
        float constantOn;
    };
    const Case cases[] = {
        {{}, 1.0f},
        {{"--midi", dir + "/bend.mid"}, 1.0f}, // pitch bend alone plays no voice of its own
        {{"--note", "60:0:0.05"}, 0.0f},
        {{"--note", "60:0:0.05", "--set", "Constant on=1"}, 1.0f},
        {{"--note", "60:0:0.05", "--set", "11=0.5"}, 0.5f},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {kSondrel, dir + "/in.wav", dir + "/out.wav", "--list"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        ToolResult r = runTool(args);
        ASSERT_EQ(r.status, 0) << describe(r);
        EXPECT_EQ(parseListing(r.out).values.at(11), c.constantOn) << describe(r);
    }
}

// Saves a changed state as preset and as bank, loads each into a fresh run and expects the same
// name, values and preset bytes. The same preset bytes are then altered to make the two bad files.
TEST(SondrelRender, PresetRoundTripAndBadPresets) {
    REQUIRE_SONDREL();
    std::string dir = scratchFolder();
    // The settings differ from the defaults, so a load that did nothing would show up in the name
    // and values.
    ToolResult saved = runTool({kSondrel, "--pitch", "-3.5", "--formant", "2", "--mix", "80", "--program-name",
                                "Bright choir", "--save-preset", dir + "/a.fxp", "--save-bank", dir + "/a.fxb",
                                "--list"});
    ASSERT_EQ(saved.status, 0) << describe(saved);
    Listing before = parseListing(saved.out);

    std::vector<uint8_t> preset = readBytes(dir + "/a.fxp");
    ASSERT_EQ(preset.size(), 60u + 108u) << "an FPCh header and the 108-byte program chunk";
    std::vector<uint8_t> bank = readBytes(dir + "/a.fxb");
    ASSERT_EQ(bank.size(), 160u + 112u) << "an FBCh header and the 112-byte bank chunk";
    // Bytes 16 to 19 of the header hold the plug-in's four-character identifier.
    EXPECT_EQ(std::string(preset.begin() + 16, preset.begin() + 20), "Sdrl");

    // Both ways of loading are saved again as a single preset, so the bank is also measured
    // against the bytes of a.fxp.
    for (const char* option : {"--load-preset", "--load-bank"}) {
        std::string file = dir + (std::string(option) == "--load-preset" ? "/a.fxp" : "/a.fxb");
        ToolResult loaded = runTool({kSondrel, option, file, "--list", "--save-preset", dir + "/b.fxp"});
        ASSERT_EQ(loaded.status, 0) << describe(loaded);
        Listing after = parseListing(loaded.out);
        EXPECT_EQ(after.programName, "Bright choir") << option;
        EXPECT_EQ(after.values, before.values) << option;
        EXPECT_EQ(readBytes(dir + "/b.fxp"), preset) << option;
    }

    // A chunk that the file holds completely but whose size Sondrel does not know is refused by the plug-in;
    // a file cut short is refused by the reader. Neither writes the output.
    std::vector<uint8_t> odd(preset.begin(), preset.begin() + 60 + 100);
    // Bytes 56 to 59 are the chunk size, highest byte first. Setting it to 100 matches the 100
    // bytes kept after the header, so the file is consistent and reaches the plug-in.
    odd[56] = 0, odd[57] = 0, odd[58] = 0, odd[59] = 100;
    writeBytes(dir + "/odd.fxp", odd);
    // Here the size field still says 108 while just 40 bytes follow the 60-byte header.
    writeBytes(dir + "/cut.fxp", std::vector<uint8_t>(preset.begin(), preset.begin() + 100));
    writeWav(dir + "/in.wav", noise(1, 44100, 1000, 2));
    const std::pair<const char*, const char*> bad[] = {{"/odd.fxp", "refused its 100-byte chunk"},
                                                       {"/cut.fxp", "truncated chunk"}};
    // Input and output files are named so that a render would take place if the preset were
    // accepted; the missing output shows that the refusal comes before it.
    for (auto [name, message] : bad) {
        ToolResult r = runTool({kSondrel, dir + "/in.wav", dir + "/out.wav", "--load-preset", dir + name});
        EXPECT_EQ(r.status, 5) << describe(r);
        EXPECT_NE(r.err.find(message), std::string::npos) << describe(r);
        EXPECT_FALSE(fileExists(dir + "/out.wav"));
    }
}

TEST(SondrelRender, CompensatedDryOutputIsTheInput) {
    // With Mix 0 the output is the dry path, delayed inside the plug-in by
    // exactly the latency it reports; compensation must undo that exactly.
    REQUIRE_SONDREL();
    std::string dir = scratchFolder();
    // One rate on each side of the 48000 Hz limit where the reported latency doubles from 2048 to
    // 4096 samples.
    for (int rate : {44100, 96000}) {
        Audio in = noise(2, rate, rate / 4, uint32_t(rate));
        writeWav(dir + "/in.wav", in);
        // Neither latency is a multiple of the 1000-sample block (2048 is two blocks and 48
        // samples), so the output has to be trimmed inside a block.
        ToolResult r = runTool({kSondrel, dir + "/in.wav", dir + "/out.wav", "--mix", "0", "--compensate-latency",
                                "--block", "1000"});
        ASSERT_EQ(r.status, 0) << describe(r);
        EXPECT_NE(r.out.find(rate <= 48000 ? "latency 2048" : "latency 4096"), std::string::npos) << r.out;
        Audio out = readWav(dir + "/out.wav");
        // Equal length shows that the delayed tail was fetched too, and with the channel count it
        // keeps the indexing below in bounds.
        ASSERT_EQ(out.frames(), in.frames());
        ASSERT_EQ(out.channels, 2);
        // ASSERT stops at the first wrong sample; a shift by one sample would otherwise report
        // nearly the whole file.
        for (size_t i = 0; i < in.samples.size(); ++i)
            ASSERT_EQ(out.samples[i], in.samples[i]) << "rate " << rate << " sample " << i;
    }
}

TEST(SondrelRender, ShiftsSoundAtTheirIntervalFromTheStart) {
    // A 441 Hz tone (100 samples a period at 44.1 kHz) comes out at 441 * 2^(s/12) Hz,
    // already in the first tenth of a second: the wheels start on their settings.
    REQUIRE_SONDREL();
    std::string dir = scratchFolder();
    const int rate = 44100;
    writeWav(dir + "/in.wav", sine(1, rate, rate / 2, 441.0, 0.5));
    struct Case {
        std::vector<std::string> args;
        double semitones;
    };
    // The cases cover both ends of the default wheel, a fraction that turns Snap off, and two
    // other Ranges. The shift of 18 needs the +-24 Range, as the default would refuse it.
    const Case cases[] = {
        {{"--pitch", "12"}, 12.0},
        {{"--pitch", "-12"}, -12.0},
        {{"--pitch", "7"}, 7.0},
        {{"--pitch", "-2.5"}, -2.5},
        {{"--set", "Range=0.85714287", "--pitch", "18"}, 18.0},
        {{"--set", "Range=0.14285715", "--pitch", "2"}, 2.0},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {kSondrel, dir + "/in.wav", dir + "/out.wav", "--compensate-latency"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        ToolResult r = runTool(args);
        ASSERT_EQ(r.status, 0) << describe(r);
        Audio out = readWav(dir + "/out.wav");
        // The first window checks the start, the second the settled tone over a longer and so more
        // exact stretch. Both end before the input does at 0.5 s.
        for (auto [from, to] : {std::pair{0.03, 0.1}, std::pair{0.1, 0.45}}) {
            int64_t a = int64_t(from * rate), b = int64_t(to * rate);
            int crossings = 0;
            // Counts sign changes between neighbouring samples. A sine has two per period, hence
            // the division by 2: about 123 crossings in 0.07 s give 879 Hz for an expected 882.
            for (int64_t f = a + 1; f < b; ++f)
                crossings += (out.at(f - 1, 0) < 0.0f) != (out.at(f, 0) < 0.0f);
            double hz = crossings / 2.0 / (to - from);
            double expected = 441.0 * std::pow(2.0, c.semitones / 12.0);
            // One crossing more or less over the short window is 1/140 s of error: about 7 Hz.
            EXPECT_NEAR(hz, expected, 0.015 * expected + 7.0)
                << c.semitones << " semitones, " << from << " to " << to << " s";
        }
    }
}

// The input tone is the same before and after the bend, so a change in the output's frequency
// comes from the wheel alone.
TEST(SondrelRender, PitchBendFromAMidiFileMovesThePitchWheel) {
    // Full bend up at 0.1 s: parameter 0 becomes 0.996, on the Snap grid +12
    // semitones; Smooth 0 makes the wheel jump there. Before it the tone is unshifted.
    REQUIRE_SONDREL();
    std::string dir = scratchFolder();
    const int rate = 44100;
    writeWav(dir + "/in.wav", sine(1, rate, rate / 2, 441.0, 0.5));
    SmfTrack bend;
    // The two data bytes make 16383, the highest bend a message can carry. The status byte 0xe3
    // puts it on the fourth channel, so the bend must work away from the first one too.
    bend.event(96, {0xe3, 0x7f, 0x7f}).end(); // 96 ticks at 480 per quarter, 120 bpm: 0.1 s
    writeBytes(dir + "/bend.mid", buildSmf(0, 480, {bend}));
    ToolResult r = runTool({kSondrel, dir + "/in.wav", dir + "/out.wav", "--compensate-latency", "--midi",
                            dir + "/bend.mid", "--set", "Smooth=0"});
    ASSERT_EQ(r.status, 0) << describe(r);
    // The end-of-track event is not counted.
    EXPECT_NE(r.out.find("1 MIDI events"), std::string::npos) << r.out;
    Audio out = readWav(dir + "/out.wav");
    // Estimates the frequency from sign changes, two per period. One crossing more or less shifts
    // the result by 1 / (2 x window): 10 Hz over 0.05 s but 2 Hz over 0.25 s, which is why the
    // short window before the bend gets the wider tolerance of 25 Hz.
    auto frequency = [&](double from, double to) {
        int crossings = 0;
        for (int64_t f = int64_t(from * rate) + 1; f < int64_t(to * rate); ++f)
            crossings += (out.at(f - 1, 0) < 0.0f) != (out.at(f, 0) < 0.0f);
        return crossings / 2.0 / (to - from);
    };
    // The wheel acts at block start in plug-in time; with the latency removed the change shows
    // one transform length (46 ms) early, so the windows keep clear of 0.05..0.2 s.
    EXPECT_NEAR(frequency(0.0, 0.05), 441.0, 25.0);
    // Twelve semitones up doubles 441 Hz to 882; the tolerance here is about 20 Hz.
    EXPECT_NEAR(frequency(0.2, 0.45), 882.0, 0.015 * 882.0 + 7.0);
}
