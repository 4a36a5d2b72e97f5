#pragma once
// The tool's failures: one exit status per kind of bad input, and the error
// that carries a one-line message to main().

#include <stdexcept>
#include <string>

enum class ExitCode : int {
    ok = 0,
    usage = 1,     // bad command line: unknown option, missing or malformed argument
    input = 2,     // input audio or MIDI file missing, unreadable or unsuitable
    plugin = 3,    // library missing, not a VST 2.4 plug-in, or it refused to start
    parameter = 4, // unknown parameter, or a setting the plug-in cannot take (e.g. a shift outside the Range)
    preset = 5,    // preset or bank missing, corrupt, truncated, for another plug-in, or refused
    output = 6,    // an output file could not be written
    internal = 9,  // anything unexpected
};

class RenderError : public std::runtime_error {
public:
    RenderError(ExitCode code, const std::string& message) : std::runtime_error(message), code_(code) {}
    ExitCode code() const { return code_; }

private:
    ExitCode code_;
};
