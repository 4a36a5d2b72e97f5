#include "tools/sondrel-render/RenderTool.h"

#include <cmath>
#include <exception>
#include <memory>

#include "tools/sondrel-render/AudioFile.h"
#include "tools/sondrel-render/BlockRenderer.h"
#include "tools/sondrel-render/CommandLine.h"
#include "tools/sondrel-render/MidiFile.h"
#include "tools/sondrel-render/MusicianUnits.h"
#include "tools/sondrel-render/PluginSession.h"
#include "tools/sondrel-render/RenderError.h"
#include "tools/sondrel-render/ReplacedFile.h"

namespace {

constexpr double kListingSampleRate = 44100.0; // when no input file gives one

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

void applySettings(PluginSession& session, const RenderOptions& options, bool playsNotes) {
    if (!options.loadBank.empty())
        session.loadBank(options.loadBank);
    if (!options.loadPreset.empty())
        session.loadPreset(options.loadPreset);

    bool sondrel = session.uniqueId() == kSondrelUniqueId;
    if (options.usesMusicianUnits() && !sondrel)
        throw RenderError(ExitCode::parameter, "--pitch, --formant, --mix and --preserve-formants need Sondrel "
                                               "(uniqueID 'Sdrl'); this plug-in is '" +
                                                   fourCharText(uint32_t(session.uniqueId())) + "'");

    bool constantModeGiven = false;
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
        MusicianPlan plan = planMusicianSettings(units, session.plugin().getParameter(sondrel_parameters::range));
        if (!plan.ok)
            throw RenderError(ExitCode::parameter, plan.error);
        for (const ParameterWrite& w : plan.writes)
            session.plugin().setParameter(w.index, w.value);
    }
    if (options.programName)
        session.setProgramName(*options.programName);
    // Selecting the program again parks Sondrel's wheels on their targets, so
    // the render starts at the settings instead of gliding there from the centre.
    if (sondrel && !options.glide)
        session.plugin().dispatch(effSetProgram, 0, session.plugin().dispatch(effGetProgram));
}

// Library messages may carry their own line ends (Windows system texts do); keep one line.
std::string oneLine(std::string text) {
    for (char& c : text)
        if (c == '\r' || c == '\n')
            c = ' ';
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

double decibels(float peak) { return peak > 0.0f ? 20.0 * std::log10(double(peak)) : -INFINITY; }

int run(const RenderOptions& options, std::FILE* out) {
    // Open the input first: a missing file is reported before the plug-in starts.
    std::unique_ptr<AudioFileReader> input;
    if (options.rendering())
        input = std::make_unique<AudioFileReader>(options.inputPath);
    std::vector<TimedMidiMessage> midi = gatherMidi(options);
    bool playsNotes = false;
    for (const TimedMidiMessage& m : midi)
        playsNotes = playsNotes || ((m.bytes[0] & 0xf0) == 0x90 && m.bytes[2] != 0);

    double sampleRate = input ? double(input->sampleRate()) : kListingSampleRate;
    PluginSession session(options.pluginPath, sampleRate, options.blockSize);
    applySettings(session, options, playsNotes);

    if (options.list)
        std::fputs(formatParameterList(session.parameters(), session.programName()).c_str(), out);
    if (!options.savePreset.empty())
        session.savePreset(options.savePreset);
    if (!options.saveBank.empty())
        session.saveBank(options.saveBank);
    if (!input)
        return int(ExitCode::ok);

    session.resume();
    int latency = session.latency();
    ReplacedFile target(options.outputPath);
    AudioFileWriter writer(target.temporaryPath(), options.outputPath, input->channels(), input->sampleRate(),
                           options.outputFormat);
    RenderSummary summary =
        renderBlocks(session.plugin(), *input, writer, scheduleMidi(midi, sampleRate), options.blockSize,
                     options.compensateLatency ? latency : 0, !options.quiet);
    session.suspend();
    writer.close();
    target.commit();

    std::fprintf(out, "%s -> %s: %d Hz, %s, %.3f s in, %.3f s out, latency %d samples%s, %lld MIDI events, "
                      "peak %.1f dBFS\n",
                 options.inputPath.c_str(), options.outputPath.c_str(), input->sampleRate(),
                 input->channels() == 1 ? "mono" : "stereo", double(summary.framesIn) / sampleRate,
                 double(summary.framesOut) / sampleRate, latency, options.compensateLatency ? " (compensated)" : "",
                 static_cast<long long>(summary.eventsSent), decibels(summary.peak));
    return int(ExitCode::ok);
}

} // namespace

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
    try {
        return run(parsed.options, out);
    } catch (const RenderError& e) {
        std::fprintf(err, "sondrel-render: %s\n", oneLine(e.what()).c_str());
        return int(e.code());
    } catch (const std::exception& e) {
        std::fprintf(err, "sondrel-render: internal error: %s\n", oneLine(e.what()).c_str());
        return int(ExitCode::internal);
    }
}
