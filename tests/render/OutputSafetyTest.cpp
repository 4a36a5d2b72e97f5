// sondrel-render never loses a file: inputs cut short, outputs that would
// destroy the input or a read-only file, directories, clipping integer
// output, the output format, saving without rendering, and interruption.
// Driven as a program against the gain fixture (output = 2 * Gain * input,
// 64 frames late).
#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/render/AudioFixtures.h"
#include "tests/render/ToolRun.h"

#ifndef _WIN32
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
// POSIX leaves the declaration of environ to the program. It is handed to posix_spawn below so
// that the tool inherits this process's environment.
extern char** environ;
#endif

namespace fs = std::filesystem;

namespace {

std::string describe(const ToolResult& r) {
    return "exit status " + std::to_string(r.status) + "\nstdout: " + r.out + "\nstderr: " + r.err;
}

bool has(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// A low rate keeps the files small and the arithmetic easy: 800 frames are 0.100 s and 4400 frames
// 0.550 s, the times the expected messages quote.
constexpr int kRate = 8000;

// A PCM 16 file of one second whose data chunk is cut after `framesLeft` frames.
void writeCutShort(const std::string& path, int64_t framesLeft) {
    writeWavAs(path, noise(1, kRate, kRate, 5), SF_FORMAT_PCM_16);
    std::vector<uint8_t> bytes = readBytes(path);
    const auto data = std::search(bytes.begin(), bytes.end(), std::begin("data"), std::end("data") - 1);
    ASSERT_NE(data, bytes.end());
    // Keeps the 4-byte tag, its 4-byte size and 2 bytes for each mono 16-bit frame. With 4400
    // frames left, 8800 of the 16000 data bytes remain, while the size in the header still
    // promises the full second.
    bytes.resize(size_t(data - bytes.begin()) + 8 + size_t(framesLeft) * 2);
    writeBytes(path, bytes);
}

// The write bits of owner, group and others together. Removing them makes a file read-only for
// everybody, and masking with them shows whether any came back.
constexpr fs::perms kWriteBits = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;

// One row of the table: prepare fills the folder, the tool runs with args, then status, messages
// and files are checked. A null prepare, message or verify skips that step, so a row states only
// what matters to it.
struct SafetyCase {
    const char* what;
    void (*prepare)(const std::string& dir);
    std::vector<std::string> args; // "GAIN": the fixture; "%": the case's folder
    int status;
    const char* inStdout; // text the tool must print, or nullptr
    const char* inStderr;
    void (*verify)(const std::string& dir, const ToolResult& r);
};

// The noise depends on its last argument, the seed, so the verify functions can make the same 800
// frames again and compare them with what is on disk.
void floatInput(const std::string& dir) { writeWav(dir + "/in.wav", noise(1, kRate, 800, 3)); }
// Has the signature of SafetyCase::verify, and is also called from other verify functions as a
// further check.
void noWarning(const std::string&, const ToolResult& r) { EXPECT_FALSE(has(r.err, "warning")) << r.err; }

const SafetyCase kCases[] = {
    {"input cut short", [](const std::string& dir) { writeCutShort(dir + "/in.wav", 4400); },
     {"GAIN", "%/in.wav", "%/out.wav"}, 0, "0.550 s in",
     "in.wav is cut short: its header promises 1.000 s, the file holds 0.550 s",
     [](const std::string& dir, const ToolResult&) { EXPECT_EQ(readWav(dir + "/out.wav").frames(), 4400); }},
    {"output is the input", floatInput, {"GAIN", "%/in.wav", "%/in.wav"}, 1, nullptr, "is the input file",
     [](const std::string& dir, const ToolResult&) {
         // Comparing samples rather than mere existence catches an input that was truncated or
         // rewritten before the refusal.
         EXPECT_EQ(readWav(dir + "/in.wav").samples, noise(1, kRate, 800, 3).samples) << "the input is intact";
     }},
    {"output is the input by another path",
     [](const std::string& dir) {
         floatInput(dir);
         // The folder must exist, because the output path runs through "sub/.." and the system can
         // resolve that only if sub is there.
         fs::create_directories(dir + "/sub");
     },
     {"GAIN", "%/in.wav", "%/sub/.././in.wav"}, 1, nullptr, "is the input file",
     [](const std::string& dir, const ToolResult&) {
         EXPECT_EQ(readWav(dir + "/in.wav").samples, noise(1, kRate, 800, 3).samples);
     }},
#ifndef _WIN32
    {"output is a link to the input",
     [](const std::string& dir) {
         floatInput(dir);
         // A hard link is a second name for the same file, so comparing the two paths, even in
         // resolved form, would not reveal that writing one destroys the other.
         fs::create_hard_link(dir + "/in.wav", dir + "/linked.wav");
     },
     {"GAIN", "%/in.wav", "%/linked.wav"}, 1, nullptr, "is the input file",
     [](const std::string& dir, const ToolResult&) {
         EXPECT_EQ(readWav(dir + "/in.wav").samples, noise(1, kRate, 800, 3).samples);
     }},
    {"a replaced output keeps its permissions",
     [](const std::string& dir) {
         floatInput(dir);
         writeBytes(dir + "/out.wav", {'o', 'l', 'd'});
         // Permissions 0640 differ from the 0644 a new file gets under the common umask of 022, so
         // a replacement that merely creates a new file would be noticed.
         fs::permissions(dir + "/out.wav", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
     },
     {"GAIN", "%/in.wav", "%/out.wav"}, 0, "out.wav", nullptr,
     [](const std::string& dir, const ToolResult&) {
         EXPECT_EQ(readWav(dir + "/out.wav").frames(), 800);
         // The mask keeps the nine read, write and execute bits and leaves special bits out of the
         // comparison.
         EXPECT_EQ(fs::status(dir + "/out.wav").permissions() & fs::perms::all,
                   fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
     }},
#endif
    {"read-only output is kept",
     [](const std::string& dir) {
         floatInput(dir);
         writeBytes(dir + "/out.wav", {'o', 'l', 'd'});
         fs::permissions(dir + "/out.wav", kWriteBits, fs::perm_options::remove);
     },
     {"GAIN", "%/in.wav", "%/out.wav"}, 6, nullptr, "the file is read-only",
     [](const std::string& dir, const ToolResult&) {
         // This check has to come before the next statement, which gives the owner the write bit
         // back. The old bytes are compared last.
         EXPECT_EQ((fs::status(dir + "/out.wav").permissions() & kWriteBits), fs::perms::none) << "still read-only";
         fs::permissions(dir + "/out.wav", fs::perms::owner_write, fs::perm_options::add);
         EXPECT_EQ(readBytes(dir + "/out.wav"), (std::vector<uint8_t>{'o', 'l', 'd'}));
     }},
    {"output is a directory",
     [](const std::string& dir) {
         floatInput(dir);
         fs::create_directories(dir + "/out.wav");
     },
     {"GAIN", "%/in.wav", "%/out.wav"}, 6, nullptr, "out.wav: it is a directory",
     [](const std::string& dir, const ToolResult&) { EXPECT_TRUE(fs::is_directory(dir + "/out.wav")); }},
    {"preset saved into a directory", [](const std::string& dir) { fs::create_directories(dir + "/p.fxp"); },
     {"GAIN", "--save-preset", "%/p.fxp"}, 6, nullptr, "p.fxp: it is a directory", nullptr},
    {"16-bit output that clips says so",
     [](const std::string& dir) { writeWavAs(dir + "/in.wav", sine(1, kRate, 800, 200.0, 0.75), SF_FORMAT_PCM_16); },
     {"GAIN", "%/in.wav", "%/out.wav", "--set", "Gain=1", "--compensate-latency"}, 0,
     "16-bit PCM, 0.100 s in, 0.100 s out, latency 64 samples (compensated), 0 MIDI events, peak 0.0 dBFS after "
     "clipping (+3.5 dBFS before,",
     "were clipped in the 16-bit PCM output",
     [](const std::string& dir, const ToolResult&) { EXPECT_EQ(wavSubtype(dir + "/out.wav"), SF_FORMAT_PCM_16); }},
    {"24-bit input gives 24-bit output",
     [](const std::string& dir) { writeWavAs(dir + "/in.wav", noise(2, kRate, 800, 4), SF_FORMAT_PCM_24); },
     {"GAIN", "%/in.wav", "%/out.wav"}, 0, "stereo, 24-bit PCM", nullptr,
     [](const std::string& dir, const ToolResult& r) {
         // The subtype shows that, with no format asked for, the output follows the input rather
         // than a fixed default.
         EXPECT_EQ(wavSubtype(dir + "/out.wav"), SF_FORMAT_PCM_24);
         noWarning(dir, r);
     }},
    {"loud float output is kept whole",
     [](const std::string& dir) { writeWav(dir + "/in.wav", sine(1, kRate, 800, 200.0, 0.75)); },
     {"GAIN", "%/in.wav", "%/out.wav", "--set", "Gain=1"}, 0, "32-bit float, 0.100 s in", nullptr,
     [](const std::string& dir, const ToolResult& r) {
         // Gain 1 doubles the 0.75 sine to 1.5, and 20 * log10(1.5) is about +3.5 dB. The line
         // break in the expected text matters: nothing may follow the figure, as the clipping note
         // does for 16-bit output.
         EXPECT_TRUE(has(r.out, "peak +3.5 dBFS\n")) << r.out;
         EXPECT_EQ(wavSubtype(dir + "/out.wav"), SF_FORMAT_FLOAT);
         noWarning(dir, r);
     }},
    {"asked format wins over the input's",
     [](const std::string& dir) { writeWavAs(dir + "/in.wav", noise(1, kRate, 800, 4), SF_FORMAT_PCM_16); },
     {"GAIN", "%/in.wav", "%/out.wav", "--output-format", "float"}, 0, "32-bit float", nullptr,
     [](const std::string& dir, const ToolResult&) { EXPECT_EQ(wavSubtype(dir + "/out.wav"), SF_FORMAT_FLOAT); }},
    {"saving only a preset and a bank says so", nullptr,
     {"GAIN", "--save-preset", "%/p.fxp", "--save-bank", "%/b.fxb"}, 0, "/p.fxp (program 'Init')\nsaved bank ",
     nullptr,
     [](const std::string& dir, const ToolResult&) {
         EXPECT_TRUE(fileExists(dir + "/p.fxp"));
         EXPECT_TRUE(fileExists(dir + "/b.fxb"));
     }},
};

class OutputSafety : public testing::TestWithParam<SafetyCase> {};

// Runs one row in a folder of its own: prepare, expand the arguments, run the tool, compare status
// and messages, then look at what is left on disk. Most checks are EXPECT, so one failing run
// reports as much as possible.
TEST_P(OutputSafety, KeepsEveryFileAndSaysWhatItDid) {
    const SafetyCase& c = GetParam();
    const std::string dir = scratchFolder();
    if (c.prepare)
        c.prepare(dir);
    std::vector<std::string> args;
    // Each argument is copied because the table is const and must keep its placeholders.
    for (std::string a : c.args) {
        // "GAIN" is replaced only as a whole argument, so "Gain=1" passes unchanged. Of
        // "%/out.wav" only the first character goes, and the slash after it joins the folder and
        // the name.
        if (a == "GAIN")
            a = RENDER_GAIN_FIXTURE;
        else if (!a.empty() && a[0] == '%')
            a = dir + a.substr(1);
        args.push_back(a);
    }
    const ToolResult r = runTool(args);
    EXPECT_EQ(r.status, c.status) << c.what << "\n" << describe(r);
    if (c.inStdout) {
        EXPECT_TRUE(has(r.out, c.inStdout)) << c.what << "\n" << describe(r);
    }
    if (c.inStderr) {
        EXPECT_TRUE(has(r.err, c.inStderr)) << c.what << "\n" << describe(r);
    }
    // A refused run may leave only an out.wav that prepare had put there, and that one holds the
    // bytes "old". A directory of that name is passed over, since it has no bytes to read; its own
    // verify checks it. This runs before verify, which may change permissions.
    if (c.status != 0 && fileExists(dir + "/out.wav") && !fs::is_directory(dir + "/out.wav")) {
        EXPECT_EQ(readBytes(dir + "/out.wav"), (std::vector<uint8_t>{'o', 'l', 'd'}))
            << c.what << ": a failed run wrote an output";
    }
    if (c.verify)
        c.verify(dir, r);
    EXPECT_EQ(leftoverTemporaries(dir), std::vector<std::string>{}) << c.what;
    // Looks by name for partial files next to the output. When the case made a "sub" folder, the
    // search goes there, since the output path leads through it.
    for (const auto& entry : fs::directory_iterator(dir + (fs::exists(dir + "/sub") ? "/sub" : "")))
        EXPECT_EQ(entry.path().filename().string().find(".part"), std::string::npos) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Cases, OutputSafety, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<SafetyCase>& param) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, so "16-bit output that clips says so" becomes
                             // "16_bit_output_that_clips_says_so". Two rows must not end up with
                             // the same name.
                             std::string name = param.param.what;
                             // The cast to unsigned char is needed because isalnum is undefined
                             // for negative values, which a plain char may hold.
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

// ---- Interruption: the temporary file goes with the process ----

class Interrupted : public testing::TestWithParam<int> {};

// Starts the tool on a slow plug-in, waits for its temporary file to appear, sends the signal and
// checks both how the process ended and what it left behind.
TEST_P(Interrupted, RenderLeavesNoTemporaryFileAndNoOutput) {
#ifdef _WIN32
    GTEST_SKIP() << "a Windows process gets no SIGINT or SIGTERM from another process (Ctrl-C reaches only a "
                    "console it shares)";
#else
    const int signalNumber = GetParam();
    const std::string dir = scratchFolder();
    // 64-frame blocks of 5 ms each: the whole render would take about 6 s.
    writeWav(dir + "/in.wav", noise(1, kRate, kRate * 10 / 2, 9));
    const std::string tool = RENDER_TOOL;
    // The first entry is the program's own path, since argv[0] is by convention the program name.
    // The slow fixture takes the place of the plug-in.
    std::vector<std::string> args = {tool, RENDER_SLOW_FIXTURE, dir + "/in.wav", dir + "/out.wav", "--block", "64",
                                     "--quiet"};
    // posix_spawn wants mutable char pointers. These point into the strings of `args`, so that
    // vector must stay alive and unchanged until the spawn has returned.
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    // The null pointer marks the end of the argument list; posix_spawn has no count to go by.
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Sends the child's standard output, descriptor 1, to /dev/null. Its standard error stays
    // connected, so messages from the tool still show up in the test log.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    // Spawned directly because the test needs the process id while the tool is still running.
    // posix_spawn returns an error number instead of setting errno, so 0 is the only success.
    ASSERT_EQ(posix_spawn(&pid, tool.c_str(), &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);

    // Wait until the render is writing, then interrupt it.
    bool writing = false;
    // Polls for the temporary file, sleeping 5 ms between looks, and gives up after 2000 rounds, a
    // little over 10 s. A signal sent earlier could arrive before there is any file to clean up,
    // and the test would prove nothing.
    for (int i = 0; i < 2000 && !writing; ++i) {
        writing = !leftoverTemporaries(dir).empty();
        if (!writing)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // EXPECT, not ASSERT: the test must go on to kill and waitpid even when nothing was written,
    // or the child would be left running.
    EXPECT_TRUE(writing) << "the render never started writing";
    kill(pid, signalNumber);
    int status = 0;
    // Waits until the process is gone, so that the folder is examined only after any cleanup has
    // finished, and so that no zombie stays behind.
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // A tool that catches the signal, cleans up and then calls exit would fail here. The parent
    // has to see death by the same signal, as shells and scripts do when they decide whether to
    // stop.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signalNumber)
        << "the tool ends as the signal would end it (status " << status << ")";
    EXPECT_EQ(leftoverTemporaries(dir), std::vector<std::string>{});
    EXPECT_FALSE(fileExists(dir + "/out.wav"));
#endif
}

INSTANTIATE_TEST_SUITE_P(Signals, Interrupted, testing::Values(SIGINT, SIGTERM),
                         [](const testing::TestParamInfo<int>& param) {
                             // Gives the two instances readable names; a raw signal number would
                             // say little in a log.
                             return std::string(param.param == SIGINT ? "SIGINT" : "SIGTERM");
                         });

} // namespace
