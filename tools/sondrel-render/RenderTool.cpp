/*
 * Carries one run from parsed options to exit status. The output paths are checked first, then the
 * input and MIDI files are read, and only then is the plug-in loaded and set up, so cheap mistakes
 * are reported early. With an input file the audio goes through the plug-in block by block into a
 * temporary file that replaces the output at the end; without one the run only lists, saves or
 * takes a snapshot. Helpers report failure by throwing RenderError, which runRenderTool() turns
 * into one line on `err` and the exit code.
 */
#include "tools/sondrel-render/RenderTool.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <exception>
#include <memory>

#include "tools/sondrel-render/AudioFile.h"
#include "tools/sondrel-render/BlockRenderer.h"
#include "tools/sondrel-render/CommandLine.h"
#include "tools/sondrel-render/MidiFile.h"
#include "tools/sondrel-render/MusicianUnits.h"
#include "tools/sondrel-render/PanelSnapshot.h"
#include "tools/sondrel-render/PluginSession.h"
#include "tools/sondrel-render/RenderError.h"
#include "tools/sondrel-render/ReplacedFile.h"

namespace {

constexpr double kListingSampleRate = 44100.0; // when no input file gives one

// Puts the messages of the MIDI file first and those of the notes given in the options after them.
// The joined list is not sorted by time here; run() passes it through scheduleMidi() before
// rendering.
std::vector<TimedMidiMessage> gatherMidi(const RenderOptions& options) {
    std::vector<TimedMidiMessage> messages;
    if (!options.midiPath.empty()) {
        std::vector<uint8_t> bytes;
        std::string reason;
        if (!readWholeFile(options.midiPath, bytes, reason))
            throw RenderError(ExitCode::input, "cannot read " + options.midiPath + ": " + reason);
        MidiFileResult midi = readMidiFile(bytes.data(), bytes.size());
        if (!midi.ok)
            throw RenderError(ExitCode::input, options.midiPath + ": " + midi.error);
        messages = midi.messages;
    }
    std::vector<TimedMidiMessage> notes = notesToMessages(options.notes);
    messages.insert(messages.end(), notes.begin(), notes.end());
    return messages;
}

// The order decides which setting wins: bank, then preset, then single parameters, then musician
// units, so a later step overrides what an earlier one put in place. Callers list and save only
// after this, so the saved files hold the final state. playsNotes says whether the MIDI input
// holds at least one sounding note.
void applySettings(PluginSession& session, const RenderOptions& options, bool playsNotes) {
    if (!options.loadBank.empty())
        session.loadBank(options.loadBank);
    if (!options.loadPreset.empty())
        session.loadPreset(options.loadPreset);

    bool sondrel = session.uniqueId() == kSondrelUniqueId;
    // The musician units are worked out from a parameter read at a Sondrel index, which in another
    // plug-in could be something unrelated, so they are refused before any single parameter is
    // written.
    if (options.usesMusicianUnits() && !sondrel)
        throw RenderError(ExitCode::parameter, "--pitch, --formant, --mix and --preserve-formants need Sondrel "
                                               "(uniqueID 'Sdrl'); this plug-in is '" +
                                                   fourCharText(uint32_t(session.uniqueId())) + "'");

    // Remembers an explicit choice of constant mode, whatever its value, so that the default for
    // notes below does not overwrite it.
    bool constantModeGiven = false;
    // Settings are applied in the order given, so a parameter named twice ends at its last value.
    for (const ParameterSetting& s : options.settings) {
        int index = session.resolveParameter(s.key, s.byIndex, s.index);
        session.plugin().setParameter(index, s.value);
        constantModeGiven = constantModeGiven || index == sondrel_parameters::constantOn;
    }
    // Notes play voices of their own unless the user asked for constant mode.
    if (sondrel && playsNotes && !constantModeGiven)
        session.plugin().setParameter(sondrel_parameters::constantOn, 0.0f);

    if (options.usesMusicianUnits()) {
        MusicianSettings units;
        units.pitchSemitones = options.pitchSemitones;
        units.formantSemitones = options.formantSemitones;
        units.mixPercent = options.mixPercent;
        units.preserveFormants = options.preserveFormants;
        // The range is read back from the plug-in at this point, so it reflects a range that came
        // from the bank, the preset or a single setting above. The shifts are planned against that
        // range, and a plan that fails throws before any of its writes is made.
        MusicianPlan plan = planMusicianSettings(units, session.plugin().getParameter(sondrel_parameters::range));
        if (!plan.ok)
            throw RenderError(ExitCode::parameter, plan.error);
        for (const ParameterWrite& w : plan.writes)
            session.plugin().setParameter(w.index, w.value);
    }
    // An empty optional leaves the name alone, while a name that was given, even an empty one, is
    // passed on.
    if (options.programName)
        session.setProgramName(*options.programName);
    // Selecting the program again parks Sondrel's wheels on their targets, so
    // the render starts at the settings instead of gliding there from the centre.
    if (sondrel && !options.glide)
        session.plugin().dispatch(effSetProgram, 0, session.plugin().dispatch(effGetProgram));
}

// Library messages may carry their own line ends (Windows system texts do); keep one line.
std::string oneLine(std::string text) {
    // Line ends become spaces rather than vanish, so words on two lines stay apart. The trailing
    // ones are then dropped: "Not found.\r\n" first gains two spaces at the end and comes out as
    // "Not found.".
    for (char& c : text)
        if (c == '\r' || c == '\n')
            c = ' ';
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

// "+12.6 dBFS", "-6.0 dBFS", "-inf dBFS".
std::string formatDecibels(float peak) {
    // Written as a negated test so that NaN takes this branch as well as zero and negative values,
    // and log10() only sees positive numbers. A peak of 0.5 gives 20 * log10(0.5) = -6.02, printed
    // as "-6.0 dBFS".
    if (!(peak > 0.0f))
        return "-inf dBFS";
    char text[32];
    std::snprintf(text, sizeof text, "%+.1f dBFS", 20.0 * std::log10(double(peak)));
    return text;
}

const char* formatName(SampleFormat format) {
    switch (format) {
    case SampleFormat::pcm16:
        return "16-bit PCM";
    case SampleFormat::pcm24:
        return "24-bit PCM";
    default:
        return "32-bit float";
    }
}

// Refuses, before anything is loaded, output paths that would lose a file.
void checkOutputs(const RenderOptions& options) {
    // Only a render has an input and an audio output to compare. The saved preset, bank and
    // snapshot are checked with or without a render.
    if (options.rendering()) {
        if (sameFile(options.inputPath, options.outputPath))
            throw RenderError(ExitCode::usage, "the output " + options.outputPath + " is the input file " +
                                                   options.inputPath +
                                                   "; writing it would destroy the input: choose another output");
        checkWritableTarget(options.outputPath);
    }
    if (!options.savePreset.empty())
        checkWritableTarget(options.savePreset);
    if (!options.saveBank.empty())
        checkWritableTarget(options.saveBank);
    if (!options.snapshotPath.empty())
        checkWritableTarget(options.snapshotPath);
}

// Does nothing without a snapshot path. Times that were not given count as 0 seconds, while the
// wheel positions are handed on as they are, so the snapshot code can still tell whether they were
// set.
void snapshotIfAsked(PluginSession& session, const RenderOptions& options, double sampleRate) {
    if (options.snapshotPath.empty())
        return;
    PanelSnapshotSettings settings;
    settings.path = options.snapshotPath;
    settings.processSeconds = options.snapshotProcessSeconds.value_or(0.0);
    settings.openSeconds = options.snapshotOpenSeconds.value_or(0.0);
    settings.pitchWheelSemitones = options.snapshotPitchWheel;
    settings.formantWheelSemitones = options.snapshotFormantWheel;
    writePanelSnapshot(session, settings, sampleRate, options.blockSize);
}

// Returns ok or throws. The input pointer doubles as the mode switch: it stays null when nothing
// is rendered, which selects the fallback sample rate and the early return below.
int run(const RenderOptions& options, std::FILE* out, std::FILE* err) {
    checkOutputs(options);
    // Open the input first: a missing file is reported before the plug-in starts.
    std::unique_ptr<AudioFileReader> input;
    if (options.rendering()) {
        input = std::make_unique<AudioFileReader>(options.inputPath);
        // A header that promises more than the file holds is only a warning, and the run goes on
        // with the frames that are present.
        if (input->declaredFrames() > input->frames())
            std::fprintf(err,
                         "sondrel-render: warning: %s is cut short: its header promises %.3f s, the file holds "
                         "%.3f s; rendering what is there\n",
                         options.inputPath.c_str(), double(input->declaredFrames()) / input->sampleRate(),
                         double(input->frames()) / input->sampleRate());
    }
    std::vector<TimedMidiMessage> midi = gatherMidi(options);
    bool playsNotes = false;
    // A note-on has 0x9 in the high half of its status byte and the channel in the low half, so
    // 0x93 & 0xf0 gives 0x90. By MIDI convention a note-on with velocity 0 is a note-off, so it
    // does not count as playing.
    for (const TimedMidiMessage& m : midi)
        playsNotes = playsNotes || ((m.bytes[0] & 0xf0) == 0x90 && m.bytes[2] != 0);

    double sampleRate = input ? double(input->sampleRate()) : kListingSampleRate;
    PluginSession session(options.pluginPath, sampleRate, options.blockSize);
    applySettings(session, options, playsNotes);

    if (options.list)
        std::fputs(formatParameterList(session.parameters(), session.programName()).c_str(), out);
    if (!options.savePreset.empty()) {
        session.savePreset(options.savePreset);
        std::fprintf(out, "saved preset %s (program '%s')\n", options.savePreset.c_str(),
                     session.programName().c_str());
    }
    if (!options.saveBank.empty()) {
        session.saveBank(options.saveBank);
        std::fprintf(out, "saved bank %s\n", options.saveBank.c_str());
    }
    // Without audio the plug-in is not resumed here, and the snapshot shows it as the settings
    // left it.
    if (!input) {
        snapshotIfAsked(session, options, sampleRate);
        return int(ExitCode::ok);
    }

    session.resume();
    // Read once, after resume(), and used both for the compensation and for the summary, so the
    // two agree.
    int latency = session.latency();
    const SampleFormat format = options.outputFormat.value_or(input->sampleFormat());
    // target is declared before writer, so if something throws, writer is destroyed first and the
    // temporary file is removed after it.
    ReplacedFile target(options.outputPath);
    AudioFileWriter writer(target.temporaryPath(), options.outputPath, input->channels(), input->sampleRate(),
                           format);
    RenderSummary summary =
        renderBlocks(session.plugin(), *input, writer, scheduleMidi(midi, sampleRate), options.blockSize,
                     options.compensateLatency ? latency : 0, !options.quiet);
    session.suspend();
    // The writer is closed before commit() so that the rename moves a finished file. If an
    // exception comes earlier, target removes the temporary file and an existing output keeps its
    // contents.
    writer.close();
    target.commit();
    snapshotIfAsked(session, options, sampleRate);

    // The peak the file holds: an integer format holds at most full scale.
    const int64_t clipped = writer.clippedSamples();
    std::string peak = "peak " + formatDecibels(summary.peak);
    if (clipped > 0) {
        // With a peak of 1.26 and 12 clipped samples this reads "peak 0.0 dBFS after clipping
        // (+2.0 dBFS before, 12 samples clipped)".
        peak = "peak 0.0 dBFS after clipping (" + formatDecibels(summary.peak) + " before, " +
               std::to_string(clipped) + " samples clipped)";
        std::fprintf(err,
                     "sondrel-render: warning: %lld samples beyond full scale (peak %s) were clipped in the %s "
                     "output; lower the level or use --output-format float\n",
                     static_cast<long long>(clipped), formatDecibels(summary.peak).c_str(), formatName(format));
    }
    // The seconds are frame counts divided by the double sampleRate, so fractions survive. The
    // latency is printed even when it is not compensated.
    std::fprintf(out, "%s -> %s: %d Hz, %s, %s, %.3f s in, %.3f s out, latency %d samples%s, %lld MIDI events, "
                      "%s\n",
                 options.inputPath.c_str(), options.outputPath.c_str(), input->sampleRate(),
                 input->channels() == 1 ? "mono" : "stereo", formatName(format), double(summary.framesIn) / sampleRate,
                 double(summary.framesOut) / sampleRate, latency, options.compensateLatency ? " (compensated)" : "",
                 static_cast<long long>(summary.eventsSent), peak.c_str());
    return int(ExitCode::ok);
}

} // namespace

// Bad arguments and --help return before the try block, so neither touches a file or the plug-in.
int runRenderTool(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err) {
    CommandLineResult parsed = parseCommandLine(arguments);
    if (!parsed.ok) {
        std::fprintf(err, "sondrel-render: %s\n", parsed.error.c_str());
        return int(ExitCode::usage);
    }
    if (parsed.options.help) {
        std::fputs(helpText().c_str(), out);
        return int(ExitCode::ok);
    }
    // RenderError derives from std::exception, so its handler must come first, or each bad input
    // would end as an internal error.
    try {
        return run(parsed.options, out, err);
    } catch (const RenderError& e) {
        std::fprintf(err, "sondrel-render: %s\n", oneLine(e.what()).c_str());
        return int(e.code());
    } catch (const std::exception& e) {
        std::fprintf(err, "sondrel-render: internal error: %s\n", oneLine(e.what()).c_str());
        return int(ExitCode::internal);
    }
}
