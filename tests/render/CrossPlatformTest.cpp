// The same render through the Linux module and through the 32-bit Windows DLL
// (the win32 sondrel-render.exe under Wine) gives the same audio; likewise the
// 64-bit DLL.
//
// Why they can differ at all: both builds compute in SSE single precision
// (no x87), with the same compiler version, no fused multiply-add and no
// reassociation, and the approximate reciprocal instruction answers the same
// on one processor. What differs is the C runtime: the long double set-up
// tables (powl, expl, cosl) come from glibc on Linux and from MinGW's own
// x87 routines on Windows, and either may round a table entry the other way
// in its last float bit (about 6e-8 relative). Such a bit changes a window
// value or twiddle by one ulp, which moves an output sample by a few ulps of
// its magnitude, and the phase accumulators carry it on. kTolerance keeps a
// wide margin over that: far below anything audible (-100 dBFS) and far
// above what a layout or calling-convention fault would leave (those give
// silence, noise or wrong channels, errors of order 1).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/render/AudioFixtures.h"
#include "tests/render/ToolRun.h"

#ifndef _WIN32

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTolerance = 1e-5; // absolute, on signals of peak about 0.5; reason above

std::string describe(const ToolResult& r) {
    return "exit status " + std::to_string(r.status) + "\nstdout: " + r.out + "\nstderr: " + r.err;
}

// A voice-like test signal: a 150 Hz pulse train with harmonics, a slow vibrato, and a little noise.
Audio voiceLike(int channels, int rate, int64_t frames) {
    Audio a = noise(channels, rate, frames, 77);
    double phase = 0.0;
    for (int64_t f = 0; f < frames; ++f) {
        double t = double(f) / rate;
        phase += 2.0 * kPi * 150.0 * (1.0 + 0.03 * std::sin(2.0 * kPi * 5.0 * t)) / rate;
        double v = 0.0;
        for (int h = 1; h <= 12; ++h)
            v += std::sin(h * phase) / h;
        for (int c = 0; c < channels; ++c) {
            float& s = a.samples[size_t(f * channels + c)];
            s = float(0.25 * v + 0.02 * s) * (c == 0 ? 1.0f : 0.7f);
        }
    }
    return a;
}

} // namespace

struct WindowsBuild {
    const char* name;
    const char* dir;
    const char* dll;
};

class CrossPlatform : public testing::TestWithParam<WindowsBuild> {};

TEST_P(CrossPlatform, LinuxModuleAndWindowsDllRenderAlike) {
    const WindowsBuild& build = GetParam();
    const std::string sondrel = RENDER_SONDREL_MODULE;
    const std::string winDir = build.dir;
    const std::string winTool = winDir + "/tools/sondrel-render/sondrel-render.exe";
    const std::string winDll = winDir + "/plugin/" + build.dll;
    if (sondrel.empty() || !fileExists(sondrel))
        GTEST_SKIP() << "the Sondrel module is not part of this build";
    if (!fileExists(winTool) || !fileExists(winDll))
        GTEST_SKIP() << "no " << build.name << " build at " << winDir << " (needs " << winTool << " and " << winDll
                     << "; scripts/build.sh builds it)";

    std::string dir = scratchFolder();
    struct Case {
        const char* what;
        int channels, rate;
        std::vector<std::string> settings;
    };
    const Case cases[] = {
        {"pitch +5, formants preserved", 1, 44100, {"--pitch", "5", "--preserve-formants"}},
        {"pitch -3.5, formant +2, stereo at 48 kHz", 2, 48000, {"--pitch", "-3.5", "--formant", "2", "--mix", "70"}},
        {"two MIDI voices at 96 kHz", 1, 96000, {"--note", "64:0.05:0.5", "--note", "55:0.2:0.6"}},
    };
    for (const Case& c : cases) {
        Audio in = voiceLike(c.channels, c.rate, int64_t(c.rate * 0.7));
        writeWav(dir + "/in.wav", in);
        std::vector<std::string> tail = c.settings;
        tail.push_back("--compensate-latency");

        std::vector<std::string> linuxArgs = {sondrel, dir + "/in.wav", dir + "/linux.wav"};
        linuxArgs.insert(linuxArgs.end(), tail.begin(), tail.end());
        ToolResult linuxRun = runTool(linuxArgs);
        ASSERT_EQ(linuxRun.status, 0) << c.what << "\n" << describe(linuxRun);

        std::vector<std::string> wineArgs = {winTool, winDll, dir + "/in.wav", dir + "/windows.wav"};
        wineArgs.insert(wineArgs.end(), tail.begin(), tail.end());
        ToolResult wineRun = runProgram(RENDER_WINE_RUN, wineArgs);
        ASSERT_EQ(wineRun.status, 0) << c.what << "\n" << describe(wineRun);

        Audio a = readWav(dir + "/linux.wav"), b = readWav(dir + "/windows.wav");
        ASSERT_EQ(a.channels, c.channels);
        ASSERT_EQ(b.channels, c.channels);
        ASSERT_EQ(a.frames(), in.frames());
        ASSERT_EQ(b.frames(), in.frames());
        double maxDiff = 0.0, peak = 0.0;
        size_t worst = 0, differing = 0;
        for (size_t i = 0; i < a.samples.size(); ++i) {
            double d = std::fabs(double(a.samples[i]) - double(b.samples[i]));
            differing += d != 0.0;
            if (d > maxDiff)
                maxDiff = d, worst = i;
            peak = std::max(peak, std::fabs(double(a.samples[i])));
        }
        std::printf("[ measured ] %s, %s: max |linux - windows| = %.3g at sample %zu, %zu of %zu samples differ, "
                    "peak %.3f\n",
                    build.name, c.what, maxDiff, worst, differing, a.samples.size(), peak);
        EXPECT_GT(peak, 0.01) << c.what << ": the render is silent, nothing was compared";
        EXPECT_LE(maxDiff, kTolerance) << c.what << " at sample " << worst;
    }
}

// The 32-bit DLL is the one that matters (calling convention, x87 versus SSE); the 64-bit one comes free.
INSTANTIATE_TEST_SUITE_P(Builds, CrossPlatform,
                         testing::Values(WindowsBuild{"win32", RENDER_WIN32_BUILD_DIR, "Sondrel.dll"},
                                         WindowsBuild{"win64", RENDER_WIN64_BUILD_DIR, "Sondrel64.dll"}),
                         [](const testing::TestParamInfo<WindowsBuild>& param) {
                             return std::string(param.param.name);
                         });

#endif
