// sondrel-render driven as a program against the gain fixture: a delayed gain
// (64 frames, output = 2 * Gain * input), gated by held MIDI notes when Gate is on.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/render/AudioFixtures.h"
#include "tests/render/SmfBuilder.h"
#include "tests/render/ToolRun.h"

namespace {

// The first 64 output frames are silent unless the tool is asked to compensate, so expected values
// are looked up this many frames earlier.
constexpr int64_t kFixtureLatency = 64;

// Puts everything the run produced into a failure message, since the tool is a separate process
// and cannot be inspected otherwise.
std::string describe(const ToolResult& r) {
    return "exit status " + std::to_string(r.status) + "\nstdout: " + r.out + "\nstderr: " + r.err;
}

// Frame of `seconds` as the tool places events: rounded to the nearest frame.
int64_t frameAt(double seconds, int rate) { return int64_t(std::llround(seconds * rate)); }

} // namespace

// One combination of file shape and block size, with or without latency compensation; the values
// are chosen at the bottom of the suite.
struct GainCase {
    int channels;
    int rate;
    int block;
    bool compensate;
};

class GainRender : public testing::TestWithParam<GainCase> {};

TEST_P(GainRender, OutputIsTheScaledInputDelayedByTheLatencyOrLinedUp) {
    const GainCase c = GetParam();
    std::string dir = scratchFolder();
    // Differs between shapes, for example 1234 + 7 + 512 = 1753 for mono in blocks of 512, and is
    // printed on failure so that the same noise can be made again.
    uint32_t seed = 1234u + uint32_t(c.channels * 7 + c.block);
    // The extra 3 frames make an uneven length. At 22050 Hz there are 4413 frames, eight blocks of
    // 512 and a rest of 317, so the tool has to handle a short last block.
    Audio in = noise(c.channels, c.rate, c.rate / 5 + 3, seed);
    writeWav(dir + "/in.wav", in);
    // Gain 0.25 gives a factor of 0.5. Halving is exact in binary floating point, which is what
    // allows the samples to be compared for equality below.
    std::vector<std::string> args = {RENDER_GAIN_FIXTURE, dir + "/in.wav", dir + "/out.wav", "--set", "Gain=0.25",
                                     "--block", std::to_string(c.block)};
    if (c.compensate)
        args.push_back("--compensate-latency");
    ToolResult r = runTool(args);
    ASSERT_EQ(r.status, 0) << describe(r);

    Audio out = readWav(dir + "/out.wav");
    ASSERT_EQ(out.channels, c.channels);
    ASSERT_EQ(out.sampleRate, c.rate);
    // Without compensation the last 64 input frames fall off the end. With it, the tool has to run
    // the plug-in past the end of the input to fetch them, yet the file must not grow.
    ASSERT_EQ(out.frames(), in.frames()) << "the output keeps the input's length";
    int64_t shift = c.compensate ? 0 : kFixtureLatency;
    for (int64_t f = 0; f < out.frames(); ++f)
        for (int ch = 0; ch < c.channels; ++ch) {
            // Output frame f carries input frame f - shift, and the frames before that are exactly
            // zero. With compensation the shift is 0, so frame 0 must already hold sound.
            float expected = f >= shift ? 0.5f * in.at(f - shift, ch) : 0.0f;
            ASSERT_EQ(out.at(f, ch), expected) << "frame " << f << " channel " << ch << " seed " << seed;
        }
}

// Block sizes run from a single frame to 65536, which is more than the 19203 frames of the 96 kHz
// file. The odd size of 7 meets no convenient alignment.
INSTANTIATE_TEST_SUITE_P(ShapesRatesAndBlocks, GainRender,
                         testing::Values(GainCase{1, 22050, 512, false}, GainCase{1, 22050, 512, true},
                                         GainCase{2, 48000, 7, false}, GainCase{2, 48000, 7, true},
                                         GainCase{2, 44100, 1, true}, GainCase{1, 96000, 65536, true}));

TEST(RenderTool, NotesAndMidiFilesGateTheFramesTheyCover) {
    // Gate on: the fixture passes sound only while a note is held; it applies
    // events at the start of the block they arrive before, so the gated span
    // shows exactly where the tool split its blocks.
    std::string dir = scratchFolder();
    const int rate = 8000;
    Audio in = sine(1, rate, rate, 100.0, 0.5);
    // Lifts a sine of amplitude 0.5 into the range 0.1 to 1.1.
    for (float& s : in.samples)
        s += 0.6f; // never zero, so a gated frame is unambiguous
    writeWav(dir + "/in.wav", in);

    // 480 ticks per quarter: 120 bpm up to tick 480 (0.5 s), then 60 bpm (1/480 s per tick).
    SmfTrack tempoTrack;
    // Tempo is given in microseconds per quarter note: 500000 makes 480 ticks last 0.5 s, 1000000
    // makes them last 1 s.
    tempoTrack.tempo(0, 500000).tempo(480, 1000000).end();
    SmfTrack notes;
    // Each number is the distance from the previous event, so the events fall on ticks 240, 270,
    // 270, 480 and 540. Note 62 lies wholly inside note 60, and a gate that closed at the first
    // note-off would fall silent at 0.5 s instead of 0.625 s.
    notes.event(240, {0x91, 60, 90})   // 0.25 s, channel 2
        .event(30, {62, 80})           // running status: 0.28125 s
        .event(0, {0xb1, 7, 100})      // a controller: ignored by the fixture, sent all the same
        .event(210, {0x91, 62, 0})     // note-on with velocity 0 ends 62 at 0.5 s
        .event(60, {0x81, 60, 0})      // after the tempo change: 0.5 + 60/480 = 0.625 s
        .end();
    // The tempo changes stand in one track and the notes in another, so the times come out right
    // only if the tempo applies across tracks.
    writeBytes(dir + "/notes.mid", buildSmf(1, 480, {tempoTrack, notes}));

    struct Source {
        const char* what;
        std::vector<std::string> args;
        // The span in seconds during which at least one note is held; sound is expected from
        // `open` up to but not including `close`.
        double open, close;
    };
    // Both rows describe the same two notes, once as options and once as a file, and so must give
    // the same sound.
    const Source sources[] = {
        {"--note", {"--note", "60:0.25:0.625", "--note", "62:0.28125:0.5"}, 0.25, 0.625},
        {"--midi", {"--midi", dir + "/notes.mid"}, 0.25, 0.625},
    };
    for (const Source& s : sources) {
        // The gate opens at frame 2000 and closes at 5000, and neither is a multiple of 333 or
        // 4096. Each change falls inside a block, which the tool has to split there.
        for (int block : {333, 4096}) {
            std::vector<std::string> args = {RENDER_GAIN_FIXTURE, dir + "/in.wav", dir + "/out.wav", "--set",
                                             "Gate=1", "--block", std::to_string(block)};
            args.insert(args.end(), s.args.begin(), s.args.end());
            ToolResult r = runTool(args);
            ASSERT_EQ(r.status, 0) << s.what << "\n" << describe(r);
            Audio out = readWav(dir + "/out.wav");
            ASSERT_EQ(out.frames(), in.frames());
            int64_t open = frameAt(s.open, rate), close = frameAt(s.close, rate);
            for (int64_t f = 0; f < out.frames(); ++f) {
                // Gain is left at its default of 0.5, a factor of 1, so the sound passes unscaled.
                // The gate acts on output frames while the sound in them is 64 frames old. The
                // lookup stays in bounds because it happens only from frame 2000 on.
                float expected = f >= open && f < close ? in.at(f - kFixtureLatency, 0) : 0.0f;
                ASSERT_EQ(out.at(f, 0), expected) << s.what << " block " << block << " frame " << f;
            }
        }
    }
}

TEST(RenderTool, PresetAndBankRoundTripKeepValuesAndName) {
    std::string dir = scratchFolder();
    // One parameter is set by name and the other by index: "1=1" turns Gate on. Both files come
    // from the same run and so hold the same state.
    ToolResult saved = runTool({RENDER_GAIN_FIXTURE, "--set", "Gain=0.3", "--set", "1=1", "--program-name",
                                "Warm voice", "--save-preset", dir + "/a.fxp", "--save-bank", dir + "/a.fxb"});
    ASSERT_EQ(saved.status, 0) << describe(saved);

    std::vector<uint8_t> preset = readBytes(dir + "/a.fxp");
    // Checked before the indexing below, which reads up to the end of the name field.
    ASSERT_EQ(preset.size(), 60u + 40u) << "an FPCh header and the fixture's 40-byte chunk";
    EXPECT_EQ(std::string(preset.begin() + 8, preset.begin() + 12), "FPCh");
    EXPECT_EQ(std::string(preset.begin() + 16, preset.begin() + 20), "TGai");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(preset.data() + 28)), "Warm voice");
    std::vector<uint8_t> bank = readBytes(dir + "/a.fxb");
    ASSERT_EQ(bank.size(), 160u + 40u);
    EXPECT_EQ(std::string(bank.begin() + 8, bank.begin() + 12), "FBCh");

    for (const char* option : {"--load-preset", "--load-bank"}) {
        // The option has to match the kind of file, since a bank given as a preset is refused.
        std::string file = dir + (std::strcmp(option, "--load-preset") == 0 ? "/a.fxp" : "/a.fxb");
        ToolResult listed = runTool({RENDER_GAIN_FIXTURE, option, file, "--list"});
        ASSERT_EQ(listed.status, 0) << describe(listed);
        Listing l = parseListing(listed.out);
        // The bank header has no place for a program name, so after --load-bank the name can only
        // have come out of the chunk.
        EXPECT_EQ(l.programName, "Warm voice") << option;
        // The values are indexed next, so a listing with too few lines must end the test here.
        ASSERT_EQ(l.values.size(), 2u) << listed.out;
        // Equality, not closeness: 0.3 has no exact float, so the state must survive unchanged and
        // the listing must print enough digits to read the same float back.
        EXPECT_EQ(l.values[0], 0.3f) << option;
        EXPECT_EQ(l.values[1], 1.0f) << option;
        EXPECT_EQ(l.names[0], "Gain");

        // Loading and saving again gives the very same bytes.
        ToolResult again = runTool({RENDER_GAIN_FIXTURE, option, file, "--save-preset", dir + "/b.fxp",
                                    "--save-bank", dir + "/b.fxb"});
        ASSERT_EQ(again.status, 0) << describe(again);
        // Loading either kind and saving both must reproduce both files, which shows that preset
        // and bank carry the same state.
        EXPECT_EQ(readBytes(dir + "/b.fxp"), preset) << option;
        EXPECT_EQ(readBytes(dir + "/b.fxb"), bank) << option;
    }
}

TEST(RenderTool, ListingAndHelp) {
    ToolResult listed = runTool({RENDER_GAIN_FIXTURE, "--list"});
    ASSERT_EQ(listed.status, 0) << describe(listed);
    EXPECT_NE(listed.out.find("program: Init"), std::string::npos) << listed.out;
    // The spacing is part of the expected text, so a change of column widths fails here and would
    // need a matching look at parseListing.
    EXPECT_NE(listed.out.find("  0  Gain                 x2         0.5\n"), std::string::npos) << listed.out;
    EXPECT_NE(listed.out.find("  1  Gate"), std::string::npos) << listed.out;

    ToolResult help = runTool({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("Exit status"), std::string::npos);
}

// ---- Bad input: a clear message, the documented status, and no output ----

struct BadInputCase {
    // Also becomes the test's name once its other characters are replaced, so it must differ from
    // the other rows even after that.
    const char* what;
    std::vector<std::string> args; // "@": the shared input files, "%": the case's output folder
    int status;
    const char* message;
};

class BadInput : public testing::TestWithParam<BadInputCase> {
protected:
    // The damaged and foreign files every case may use, made once.
    static void SetUpTestSuite() {
        std::string dir = std::string(RENDER_WORK_DIR) + "/BadInputFiles";
        // Clears what an earlier run left, so that no case can pass on stale files.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        writeWav(dir + "/in.wav", noise(1, 8000, 4000, 7));
        writeWav(dir + "/three.wav", noise(3, 8000, 100, 8));
        writeBytes(dir + "/text.txt", {'h', 'e', 'l', 'l', 'o', '\n'});
        // The tool itself writes the valid preset and bank; the damaged ones are copies with one
        // thing changed, so each refusal has a single cause.
        ToolResult made = runTool({RENDER_GAIN_FIXTURE, "--save-preset", dir + "/good.fxp", "--save-bank",
                                   dir + "/good.fxb"});
        // A failure here leaves this function before `files` is set, and the check at the start of
        // each case then reports it.
        ASSERT_EQ(made.status, 0) << describe(made);
        std::vector<uint8_t> good = readBytes(dir + "/good.fxp");
        // Drops the last byte while the header still promises a chunk of 40.
        writeBytes(dir + "/truncated.fxp", std::vector<uint8_t>(good.begin(), good.end() - 1));
        std::vector<uint8_t> badMagic = good;
        badMagic[0] = 'X';
        writeBytes(dir + "/badmagic.fxp", badMagic);
        std::vector<uint8_t> foreign = good;
        // Offset 16 holds the plug-in's four-character code. Just 4 bytes are copied, so the
        // terminating zero does not spill into the next field.
        std::memcpy(foreign.data() + 16, "Othr", 4);
        writeBytes(dir + "/foreign.fxp", foreign);
        // The header is sound: format 0, one track and 1 * 256 + 224 = 480 ticks per quarter. The
        // track then claims 0x100 = 256 bytes, and the file ends right there.
        writeBytes(dir + "/broken.mid",
                   {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 1, 224, 'M', 'T', 'r', 'k', 0, 0, 1, 0});
        // Set last, so that a non-empty path means each file above was made.
        files = dir;
    }
    // Shared by the whole suite: written once in SetUpTestSuite and only read by the cases.
    static std::string files;
};

std::string BadInput::files;

// In the arguments "@" stands for the shared input files, "%" for the case's own output folder.
TEST_P(BadInput, IsRefusedWithItsStatusAndLeavesNoOutput) {
    const BadInputCase& c = GetParam();
    // Without this, "@" would expand to paths at the root of the file system, and cases expecting
    // a missing file would pass for the wrong reason.
    ASSERT_FALSE(files.empty()) << "the shared files were not made";
    std::string dir = scratchFolder();

    std::vector<std::string> args;
    // Copies each argument and expands it. The fixture words are replaced only as whole arguments;
    // "@" and "%" count only as the first character, so "@/in.wav" becomes the shared folder
    // followed by "/in.wav".
    for (std::string a : c.args) {
        if (a == "GAIN")
            a = RENDER_GAIN_FIXTURE;
        else if (a == "NOT_A_PLUGIN")
            a = RENDER_NOT_A_PLUGIN;
        else if (a == "NULL_ENTRY")
            a = RENDER_NULL_ENTRY;
        else if (a == "BAD_MAGIC")
            a = RENDER_BAD_MAGIC;
        else if (!a.empty() && a[0] == '@')
            a = files + a.substr(1);
        else if (!a.empty() && a[0] == '%')
            a = dir + a.substr(1);
        args.push_back(a);
    }
    ToolResult r = runTool(args);
    EXPECT_EQ(r.status, c.status) << c.what << "\n" << describe(r);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.what << "\n" << describe(r);
    // One line break exactly: the error has to be a single complete line, without a usage text or
    // a second message behind it.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << "one line: " << r.err;
    // Neither the audio nor the preset may exist after a refusal, even when the fault shows up
    // only after other steps have succeeded.
    EXPECT_FALSE(fileExists(dir + "/out.wav")) << c.what;
    EXPECT_FALSE(fileExists(dir + "/out.fxp")) << c.what;
    EXPECT_EQ(leftoverTemporaries(dir), std::vector<std::string>{}) << c.what;
}

// The statuses group by where the fault lies: 1 the command line, 2 the audio or MIDI input, 3
// loading the plug-in, 4 its parameters, 5 the preset or bank, 6 writing the output. A new row
// should take the status of its group, since scripts may depend on the numbers.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadInput,
    testing::Values(
        BadInputCase{"no arguments", {}, 1, "missing the plug-in"},
        BadInputCase{"unknown option", {"GAIN", "@/in.wav", "%/out.wav", "--loud"}, 1, "unknown option --loud"},
        BadInputCase{"output missing", {"GAIN", "@/in.wav"}, 1, "missing the output"},
        BadInputCase{"value out of 0..1", {"GAIN", "@/in.wav", "%/out.wav", "--set", "Gain=1.5"}, 1, "bad value"},
        BadInputCase{"value not a number", {"GAIN", "@/in.wav", "%/out.wav", "--set", "Gain=loud"}, 1, "bad value"},
        BadInputCase{"bad note", {"GAIN", "@/in.wav", "%/out.wav", "--note", "60:1:0.5"}, 1, "bad --note"},
        BadInputCase{"bad block", {"GAIN", "@/in.wav", "%/out.wav", "--block", "0"}, 1, "--block"},
        BadInputCase{"input missing", {"GAIN", "@/nothing.wav", "%/out.wav"}, 2, "cannot read"},
        BadInputCase{"input not audio", {"GAIN", "@/text.txt", "%/out.wav"}, 2, "cannot read"},
        BadInputCase{"input with three channels", {"GAIN", "@/three.wav", "%/out.wav"}, 2, "3 channels"},
        BadInputCase{"MIDI file truncated", {"GAIN", "@/in.wav", "%/out.wav", "--midi", "@/broken.mid"}, 2,
                     "truncated MIDI track"},
        BadInputCase{"MIDI file missing", {"GAIN", "@/in.wav", "%/out.wav", "--midi", "@/none.mid"}, 2,
                     "cannot read"},
        BadInputCase{"plug-in missing", {"@/none.so", "@/in.wav", "%/out.wav"}, 3, "cannot load library"},
        BadInputCase{"plug-in not a library", {"@/text.txt", "@/in.wav", "%/out.wav"}, 3, "cannot load library"},
        BadInputCase{"library without entry point", {"NOT_A_PLUGIN", "@/in.wav", "%/out.wav"}, 3, "no entry point"},
        BadInputCase{"entry point gives no effect", {"NULL_ENTRY", "@/in.wav", "%/out.wav"}, 3, "returned no effect"},
        BadInputCase{"entry point gives no VST record", {"BAD_MAGIC", "@/in.wav", "%/out.wav"}, 3, "bad magic"},
        BadInputCase{"unknown parameter name", {"GAIN", "@/in.wav", "%/out.wav", "--set", "Volume=0.5"}, 4,
                     "unknown parameter 'Volume'"},
        BadInputCase{"parameter index too high", {"GAIN", "@/in.wav", "%/out.wav", "--set", "2=0.5"}, 4,
                     "no parameter 2"},
        BadInputCase{"Sondrel's units on another plug-in", {"GAIN", "@/in.wav", "%/out.wav", "--pitch", "3"}, 4,
                     "need Sondrel"},
        BadInputCase{"preset missing", {"GAIN", "@/in.wav", "%/out.wav", "--load-preset", "@/none.fxp"}, 5,
                     "cannot read"},
        BadInputCase{"preset truncated", {"GAIN", "@/in.wav", "%/out.wav", "--load-preset", "@/truncated.fxp"}, 5,
                     "truncated chunk"},
        BadInputCase{"preset corrupt", {"GAIN", "@/in.wav", "%/out.wav", "--load-preset", "@/badmagic.fxp"}, 5,
                     "not a preset file"},
        BadInputCase{"preset for another plug-in", {"GAIN", "@/in.wav", "%/out.wav", "--load-preset",
                                                    "@/foreign.fxp"}, 5, "made for plug-in 'Othr'"},
        BadInputCase{"bank given as preset", {"GAIN", "@/in.wav", "%/out.wav", "--load-preset", "@/good.fxb"}, 5,
                     "is a bank"},
        BadInputCase{"preset save fails first", {"GAIN", "@/in.wav", "%/out.wav", "--set", "Nope=1",
                                                 "--save-preset", "%/out.fxp"}, 4, "unknown parameter"},
        BadInputCase{"output folder missing", {"GAIN", "@/in.wav", "%/no/such/folder/out.wav"}, 6, "cannot write"}),
    [](const testing::TestParamInfo<BadInputCase>& param) {
        // Turns the description into a legal test name: "value out of 0..1" becomes
        // "value_out_of_0__1".
        std::string name = param.param.what;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });

TEST(RenderTool, ChunkAnswersOfOtherPlugInsAreNotTakenAsRefusals) {
    // Hosts ignore effSetChunk's answer, so plug-ins in general answer 0 even
    // when they took the chunk; only Sondrel's answer counts (see SondrelRender).
    // The fixture answers 0 to a chunk with a wrong tag and keeps its state.
    std::string dir = scratchFolder();
    ToolResult made = runTool({RENDER_GAIN_FIXTURE, "--set", "Gain=0.8", "--save-preset", dir + "/p.fxp"});
    ASSERT_EQ(made.status, 0) << describe(made);
    std::vector<uint8_t> bytes = readBytes(dir + "/p.fxp");
    // Byte 60 is the first of the chunk, right after the header. The file itself stays
    // well-formed, so the reader accepts it and only the plug-in meets the damage.
    bytes[60] = 'X';
    writeBytes(dir + "/p.fxp", bytes);
    ToolResult r = runTool({RENDER_GAIN_FIXTURE, "--load-preset", dir + "/p.fxp", "--list"});
    ASSERT_EQ(r.status, 0) << describe(r);
    // 0.5 is the fixture's default and 0.8 the saved value, so this shows the chunk was turned
    // down although the run ended with status 0.
    EXPECT_EQ(parseListing(r.out).values.at(0), 0.5f) << "the fixture did not take the damaged chunk";
}

TEST(RenderTool, FailedRunLeavesAnExistingOutputUntouched) {
    std::string dir = scratchFolder();
    writeWav(dir + "/in.wav", noise(1, 8000, 800, 3));
    std::vector<uint8_t> previous = {'o', 'l', 'd'};
    writeBytes(dir + "/out.wav", previous);
    // The fault is an unknown parameter, which has nothing to do with the output, so the old file
    // must survive errors of other kinds too.
    ToolResult r = runTool({RENDER_GAIN_FIXTURE, dir + "/in.wav", dir + "/out.wav", "--set", "Missing=0"});
    EXPECT_EQ(r.status, 4) << describe(r);
    EXPECT_EQ(readBytes(dir + "/out.wav"), previous);

    // The same command without the fault, run against the same existing file: it shows that the
    // old bytes survived because of the failure and not because outputs are never replaced.
    ToolResult ok = runTool({RENDER_GAIN_FIXTURE, dir + "/in.wav", dir + "/out.wav"});
    ASSERT_EQ(ok.status, 0) << describe(ok);
    EXPECT_EQ(readWav(dir + "/out.wav").frames(), 800) << "a successful run replaces it";
    EXPECT_EQ(leftoverTemporaries(dir), std::vector<std::string>{});
}

TEST(RenderTool, IntegerOutputFormatsSaturateInsteadOfWrapping) {
    // Gain 1 doubles a 0.75 sine: peaks of 1.5 that 16- and 24-bit files must clip, not wrap round.
    std::string dir = scratchFolder();
    Audio in = sine(1, 8000, 800, 200.0, 0.75);
    writeWav(dir + "/in.wav", in);
    // The float row is the control: it keeps the full 1.5, which proves that the signal really
    // exceeds the range the two integer formats can hold.
    const struct {
        const char* format;
        int subtype;
        float peak;
    } cases[] = {{"float", SF_FORMAT_FLOAT, 1.5f}, {"pcm16", SF_FORMAT_PCM_16, 1.0f}, {"pcm24", SF_FORMAT_PCM_24, 1.0f}};
    for (const auto& c : cases) {
        // Compensation lines the output up with the input, so the sign check below can compare the
        // same frame in both.
        ToolResult r = runTool({RENDER_GAIN_FIXTURE, dir + "/in.wav", dir + "/out.wav", "--set", "Gain=1",
                                "--compensate-latency", "--output-format", c.format});
        ASSERT_EQ(r.status, 0) << describe(r);
        // libsndfile expects the format field to be zero when a file is opened for reading, so the
        // struct is cleared first.
        SF_INFO info = {};
        SNDFILE* file = sf_open((dir + "/out.wav").c_str(), SFM_READ, &info);
        ASSERT_NE(file, nullptr);
        sf_close(file);
        // Compares container and sample format together, so a right subtype in a file other than
        // WAV would fail too.
        EXPECT_EQ(info.format, SF_FORMAT_WAV | c.subtype) << c.format;
        Audio out = readWav(dir + "/out.wav");
        ASSERT_EQ(out.frames(), in.frames());
        float peak = 0.0f;
        for (int64_t f = 0; f < out.frames(); ++f) {
            peak = std::max(peak, std::fabs(out.at(f, 0)));
            // Clipping keeps the sign, while wrapping round turns 1.5 into -0.5. The product of
            // output and input would then be negative; zero is allowed for the crossings.
            ASSERT_GE(out.at(f, 0) * in.at(f, 0), 0.0f) << c.format << ": sign flipped at frame " << f;
        }
        // The tolerance is needed because the largest positive 16-bit sample is 32767/32768,
        // slightly below 1.
        EXPECT_NEAR(peak, c.peak, 1e-3) << c.format;
    }
}
