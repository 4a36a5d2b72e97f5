// Command-line parsing: what is accepted and how, and a table of refusals.
#include <gtest/gtest.h>

#include "tools/sondrel-render/CommandLine.h"

namespace {
CommandLineResult parse(std::vector<std::string> args) { return parseCommandLine(args); }
} // namespace

// An option's value may be the next word or follow an equals sign, and both forms are mixed here.
// The three file names stand first, in the middle and last, to show that they are told apart by
// their order among the options.
TEST(CommandLine, ReadsEveryOptionInBothSpellings) {
    CommandLineResult r = parse({"plug.so", "--set", "Mix=0.25", "--set=1=0.5", "--set", "Preserve formants=1",
                                 "in.wav", "--pitch", "-3.5", "--formant=2", "--mix", "40", "--preserve-formants",
                                 "--note", "60:0.5:1.5", "--note=72:0:0.25", "--midi", "song.mid",
                                 "--load-bank", "b.fxb", "--load-preset", "p.fxp", "--save-preset", "q.fxp",
                                 "--save-bank", "c.fxb", "--program-name", "Choir", "--compensate-latency",
                                 "--block=64", "--output-format", "pcm24", "--quiet", "--list", "out.wav"});
    ASSERT_TRUE(r.ok) << r.error;
    const RenderOptions& o = r.options;
    EXPECT_EQ(o.pluginPath, "plug.so");
    EXPECT_EQ(o.inputPath, "in.wav");
    EXPECT_EQ(o.outputPath, "out.wav");
    // Asserted before indexing, since a shorter list would make the lines below read past its end.
    ASSERT_EQ(o.settings.size(), 3u);
    EXPECT_FALSE(o.settings[0].byIndex);
    EXPECT_EQ(o.settings[0].key, "Mix");
    // Exact comparison works because 0.25 has an exact binary form, as do the other fractions
    // compared here.
    EXPECT_EQ(o.settings[0].value, 0.25f);
    // In --set=1=0.5 the first equals sign ends the option name and the second splits the setting
    // into key 1 and value 0.5. A key that is a number selects by index instead of by name.
    EXPECT_TRUE(o.settings[1].byIndex);
    EXPECT_EQ(o.settings[1].index, 1);
    EXPECT_EQ(o.settings[2].key, "Preserve formants");
    EXPECT_EQ(o.pitchSemitones, -3.5);
    EXPECT_EQ(o.formantSemitones, 2.0);
    EXPECT_EQ(o.mixPercent, 40.0);
    EXPECT_TRUE(o.preserveFormants);
    ASSERT_EQ(o.notes.size(), 2u);
    EXPECT_EQ(o.notes[0].note, 60);
    EXPECT_EQ(o.notes[0].start, 0.5);
    EXPECT_EQ(o.notes[0].end, 1.5);
    EXPECT_EQ(o.notes[1].note, 72);
    EXPECT_EQ(o.midiPath, "song.mid");
    EXPECT_EQ(o.loadBank, "b.fxb");
    EXPECT_EQ(o.loadPreset, "p.fxp");
    EXPECT_EQ(o.savePreset, "q.fxp");
    EXPECT_EQ(o.saveBank, "c.fxb");
    EXPECT_EQ(o.programName, "Choir");
    EXPECT_TRUE(o.compensateLatency);
    EXPECT_EQ(o.blockSize, 64);
    EXPECT_EQ(o.outputFormat, SampleFormat::pcm24);
    EXPECT_TRUE(o.quiet);
    EXPECT_TRUE(o.list);
}

TEST(CommandLine, DefaultsAndRunsWithoutAudio) {
    CommandLineResult r = parse({"plug.so", "in.wav", "out.wav"});
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.options.blockSize, 512);
    EXPECT_FALSE(r.options.outputFormat.has_value()) << "the input's format unless asked";
    EXPECT_FALSE(r.options.compensateLatency);
    EXPECT_FALSE(r.options.usesMusicianUnits());

    // Without audio files a command is still accepted when it asks for something else, here a
    // listing or a saved preset. The plug-in alone is refused, as the table in the next test
    // shows.
    for (std::vector<std::string> args : {std::vector<std::string>{"plug.so", "--list"},
                                          std::vector<std::string>{"plug.so", "--save-preset", "a.fxp"},
                                          std::vector<std::string>{"--list", "--", "-odd name.so"}}) {
        CommandLineResult q = parse(args);
        EXPECT_TRUE(q.ok) << q.error;
        EXPECT_FALSE(q.options.rendering());
    }
    EXPECT_EQ(parse({"--list", "--", "-odd name.so"}).options.pluginPath, "-odd name.so");
    // Here --list counts as a second file name, the input, so the command fails for want of an
    // output.
    EXPECT_FALSE(parse({"--", "p.so", "--list"}).ok) << "after -- every word is a file";
    EXPECT_TRUE(parse({"--help"}).options.help);
}

TEST(CommandLine, RefusesWithOneLineEach) {
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    // Many rows sit just past a limit: -0.1 and 1.01 lie outside 0 to 1, a mix of 101 is over 100
    // percent, 128 is one above the highest MIDI note, and 28 characters are one more than a
    // program name may have. The note rows also refuse a negative start and an end equal to the
    // start. Trailing letters, a leading space, nan and inf show that the whole text must be a
    // finite number.
    const Case cases[] = {
        {{}, "missing the plug-in"},
        {{"p.so", "in.wav"}, "missing the output"},
        {{"p.so", "a", "b", "c"}, "too many arguments"},
        {{"p.so"}, "nothing to do"},
        {{"p.so", "--note", "60:0:1", "--list"}, "need INPUT and OUTPUT"},
        {{"p.so", "a", "b", "--bogus"}, "unknown option --bogus"},
        {{"p.so", "a", "b", "--list=yes"}, "--list takes no value"},
        {{"p.so", "a", "b", "--set"}, "--set needs a value"},
        {{"p.so", "a", "b", "--set", "Mix"}, "expects NAME=VALUE"},
        {{"p.so", "a", "b", "--set", "=0.5"}, "expects NAME=VALUE"},
        {{"p.so", "a", "b", "--set", "Mix=-0.1"}, "bad value"},
        {{"p.so", "a", "b", "--set", "Mix=1.01"}, "bad value"},
        {{"p.so", "a", "b", "--set", "Mix=nan"}, "bad value"},
        {{"p.so", "a", "b", "--set", "Mix=0.5x"}, "bad value"},
        {{"p.so", "a", "b", "--set", "Mix= 0.5"}, "bad value"},
        {{"p.so", "a", "b", "--pitch", "up"}, "bad value for --pitch"},
        {{"p.so", "a", "b", "--pitch", "inf"}, "bad value for --pitch"},
        {{"p.so", "a", "b", "--mix", "101"}, "bad value for --mix"},
        {{"p.so", "a", "b", "--mix", "-1"}, "bad value for --mix"},
        {{"p.so", "a", "b", "--note", "60:1"}, "expects NOTE:START:END"},
        {{"p.so", "a", "b", "--note", "C4:0:1"}, "expects NOTE:START:END"},
        {{"p.so", "a", "b", "--note", "128:0:1"}, "bad --note"},
        {{"p.so", "a", "b", "--note", "60:-1:1"}, "bad --note"},
        {{"p.so", "a", "b", "--note", "60:1:1"}, "bad --note"},
        {{"p.so", "a", "b", "--block", "0"}, "bad value for --block"},
        {{"p.so", "a", "b", "--block", "65537"}, "bad value for --block"},
        {{"p.so", "a", "b", "--block", "12k"}, "bad value for --block"},
        {{"p.so", "a", "b", "--output-format", "mp3"}, "bad value for --output-format"},
        {{"p.so", "a", "b", "--program-name", std::string(28, 'x')}, "at most 27 characters"},
        {{"p.so", "a", "b", "--midi", ""}, "bad value for --midi"},
    };
    for (const Case& c : cases) {
        CommandLineResult r = parse(c.args);
        // The joined arguments identify the failing row, since rows have no title of their own.
        std::string shown;
        for (const std::string& a : c.args)
            shown += " " + a;
        // An accepted command stops the whole table, while a wrong message is only recorded and
        // the next row still runs.
        ASSERT_FALSE(r.ok) << shown;
        EXPECT_NE(r.error.find(c.message), std::string::npos) << shown << " -> " << r.error;
        EXPECT_EQ(r.error.find('\n'), std::string::npos) << shown;
    }
}

TEST(CommandLine, HelpDocumentsEveryExitStatus) {
    std::string help = helpText();
    // The fragments include the leading spaces and the number, so a status that is renumbered
    // fails here even if its wording stays in the text.
    for (const char* line : {"  0  success", "  1  bad command line", "  2  input", "  3  plug-in", "  4  unknown",
                             "  5  preset", "  6  an output", "  9  internal"})
        EXPECT_NE(help.find(line), std::string::npos) << line;
}
