#pragma once
// The command line of sondrel-render, parsed into plain options.
//
//   sondrel-render [options] PLUGIN [INPUT OUTPUT]
//
// Parsing checks only what needs no plug-in (syntax, numbers, ranges of the
// tool's own units); parameter names, the Range and the plug-in's identity
// are checked once the plug-in is loaded.

#include <optional>
#include <string>
#include <vector>

enum class SampleFormat { float32, pcm16, pcm24 };

// --set KEY=VALUE, KEY a parameter index or name.
struct ParameterSetting {
    std::string key;
    bool byIndex = false;
    int index = -1; // when byIndex
    float value = 0.0f;
};

// --note NOTE:START:END, times in seconds.
struct PlayedNote {
    int note = 60;
    double start = 0.0;
    double end = 0.0;
};

struct RenderOptions {
    std::string pluginPath;
    std::string inputPath;  // empty: nothing is rendered
    std::string outputPath;

    std::vector<ParameterSetting> settings;
    bool list = false;

    // Sondrel's musician's units.
    std::optional<double> pitchSemitones;
    std::optional<double> formantSemitones;
    std::optional<double> mixPercent;
    bool preserveFormants = false;
    bool glide = false; // let the wheels glide from the centre instead of starting on their settings

    std::vector<PlayedNote> notes;
    std::string midiPath;

    std::string loadPreset, savePreset, loadBank, saveBank;
    std::optional<std::string> programName; // --program-name

    // --snapshot FILE.png: Sondrel's editor panel, drawn after everything else
    // (settings, the render); see PanelSnapshot.h.
    std::string snapshotPath;
    std::optional<double> snapshotProcessSeconds;      // --snapshot-process SECONDS
    std::optional<double> snapshotOpenSeconds;         // --snapshot-open SECONDS
    std::optional<double> snapshotPitchWheel;          // --snapshot-wheels PITCH[:FORMANT]
    std::optional<double> snapshotFormantWheel;

    bool compensateLatency = false;
    int blockSize = 512;
    std::optional<SampleFormat> outputFormat; // none: the input's own (AudioFileReader::sampleFormat)
    bool quiet = false;
    bool help = false;

    bool rendering() const { return !inputPath.empty(); }
    bool usesMusicianUnits() const { return pitchSemitones || formantSemitones || mixPercent || preserveFormants; }
};

struct CommandLineResult {
    bool ok = false;
    RenderOptions options;
    std::string error; // one line, when !ok
};

CommandLineResult parseCommandLine(const std::vector<std::string>& arguments);

std::string helpText();

constexpr int kMaxBlockSize = 65536;
