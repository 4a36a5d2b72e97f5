/*
 * Turns the argument list into an options record or a one-line error, without touching any file.
 * Two tables drive it: one maps flags to booleans, the other maps options with a value to handlers
 * that check the text and store it straight into the result. A single pass over the arguments
 * consults the tables and collects the rest as positional paths. Rules that involve several
 * options are checked after that pass, so the order on the command line does not matter to them.
 * The help text is kept beside the parser and has to be kept in step with it by hand.
 */
#include "tools/sondrel-render/CommandLine.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>

namespace {

// The whole text must be a finite number.
std::optional<double> parseNumber(const std::string& text) {
    // strtod skips leading white space, so " 0.5" has to be refused here.
    if (text.empty() || std::isspace(static_cast<unsigned char>(text.front())))
        return std::nullopt;
    // strtod sets errno on a range error but does not clear it on success, so an old value would
    // look like a failure.
    errno = 0;
    char* end = nullptr;
    double value = std::strtod(text.c_str(), &end);
    // Comparing with the end of the text refuses trailing characters as in "0.5x". "1e999" fails
    // through ERANGE, and "inf" and "nan", which strtod accepts, fail the finite test.
    if (end != text.c_str() + text.size() || errno == ERANGE || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Digits alone are accepted, so signs, spaces and decimals are refused. Nine digits reach at most
// 999999999, which fits a 32-bit int, so atoi cannot overflow.
std::optional<int> parseInteger(const std::string& text) {
    if (text.empty() || text.size() > 9)
        return std::nullopt;
    for (char c : text)
        if (c < '0' || c > '9')
            return std::nullopt;
    return std::atoi(text.c_str());
}

// `out` may be partly filled when this returns false, so the caller must discard it then.
bool parseSetting(const std::string& text, ParameterSetting& out, std::string& error) {
    // Splitting at the last '=' lets a name contain one: "A=B=0.5" sets "A=B" to 0.5. An '=' in
    // first place would leave an empty name.
    size_t equals = text.rfind('=');
    if (equals == std::string::npos || equals == 0) {
        error = "--set expects NAME=VALUE or INDEX=VALUE, got '" + text + "'";
        return false;
    }
    out.key = text.substr(0, equals);
    std::optional<double> value = parseNumber(text.substr(equals + 1));
    if (!value || *value < 0.0 || *value > 1.0) {
        error = "bad value in --set " + text + ": parameter values are numbers from 0 to 1";
        return false;
    }
    out.value = float(*value);
    // A key made of one to nine digits is taken as an index, so "007" means parameter 7 and a
    // parameter named that way cannot be reached by name. The key text is kept in either case.
    if (std::optional<int> index = parseInteger(out.key)) {
        out.byIndex = true;
        out.index = *index;
    }
    return true;
}

// Reports a malformed text and an out-of-range value with separate messages, and writes `out` only
// on success.
bool parseNote(const std::string& text, PlayedNote& out, std::string& error) {
    size_t first = text.find(':');
    // Without a first colon this stays npos too, so one test below covers both being missing.
    size_t second = first == std::string::npos ? first : text.find(':', first + 1);
    std::optional<int> note;
    std::optional<double> start, end;
    if (second != std::string::npos) {
        // In "60:0.5:2" the colons are at 2 and 6, giving "60", "0.5" and "2". A further colon
        // would end up in the last piece and make its number invalid.
        note = parseInteger(text.substr(0, first));
        start = parseNumber(text.substr(first + 1, second - first - 1));
        end = parseNumber(text.substr(second + 1));
    }
    if (!note || !start || !end) {
        error = "--note expects NOTE:START:END (MIDI note, seconds, seconds), got '" + text + "'";
        return false;
    }
    // A note of no length is refused: END must be greater than START. A negative note number was
    // already stopped by parseInteger.
    if (*note > 127 || *start < 0.0 || *end <= *start) {
        error = "bad --note " + text + ": the note is 0..127 and 0 <= START < END";
        return false;
    }
    out = PlayedNote{*note, *start, *end};
    return true;
}

} // namespace

// Stops at the first error found. Options given before it may already be stored in the result, so
// look at `ok` before using them.
CommandLineResult parseCommandLine(const std::vector<std::string>& arguments) {
    CommandLineResult result;
    RenderOptions& o = result.options;
    std::vector<std::string> positional;

    // Returns a copy of the shared result, so a check can report and leave in one statement.
    auto fail = [&](std::string message) {
        result.ok = false;
        result.error = std::move(message);
        return result;
    };

    using Handler = std::function<bool(const std::string& value, std::string& error)>;
    // Builds a handler for a number within inclusive limits. `target` is a field of the local
    // result and is held by reference, so the handler must not outlive this call. The option text
    // goes into the message as it is, which is why some entries add their unit and range to it.
    auto number = [](std::optional<double>& target, const char* option, double low, double high) {
        return Handler([&target, option, low, high](const std::string& value, std::string& error) {
            std::optional<double> n = parseNumber(value);
            if (!n || *n < low || *n > high) {
                error = std::string("bad value for ") + option + ": '" + value + "'";
                return false;
            }
            // Giving the option again replaces the earlier value.
            target = n;
            return true;
        });
    };
    // An empty path is refused without a message; the main loop then supplies its general "bad
    // value" text.
    auto path = [](std::string& target) {
        return Handler([&target](const std::string& value, std::string&) {
            target = value;
            return !value.empty();
        });
    };

    // Options that take a value.
    std::map<std::string, Handler> valued = {
        {"--set", [&](const std::string& v, std::string& e) {
             ParameterSetting s;
             if (!parseSetting(v, s, e))
                 return false;
             // Settings add up in command-line order, including repeats of the same parameter.
             o.settings.push_back(s);
             return true;
         }},
        {"--pitch", number(o.pitchSemitones, "--pitch", -1e6, 1e6)},
        {"--formant", number(o.formantSemitones, "--formant", -1e6, 1e6)},
        {"--mix", number(o.mixPercent, "--mix (percent, 0 to 100)", 0.0, 100.0)},
        {"--note", [&](const std::string& v, std::string& e) {
             PlayedNote n;
             if (!parseNote(v, n, e))
                 return false;
             // Notes add up as well, and nothing here checks whether they overlap.
             o.notes.push_back(n);
             return true;
         }},
        {"--midi", path(o.midiPath)},
        {"--snapshot", path(o.snapshotPath)},
        {"--snapshot-process", number(o.snapshotProcessSeconds, "--snapshot-process (seconds, 0 to 600)", 0.0, 600.0)},
        {"--snapshot-open", number(o.snapshotOpenSeconds, "--snapshot-open (seconds, 0 to 40)", 0.0, 40.0)},
        {"--snapshot-wheels", [&](const std::string& v, std::string& e) {
             const size_t colon = v.find(':');
             // Without a colon, substr(0, npos) is the whole text, so "2" sets the pitch alone.
             // "2:-1" sets both.
             std::optional<double> pitch = parseNumber(v.substr(0, colon));
             std::optional<double> formant;
             if (colon != std::string::npos)
                 formant = parseNumber(v.substr(colon + 1));
             // "2:" is refused, because the colon promises a formant and the empty text after it
             // is not a number. Limits on the shifts are not checked here.
             if (!pitch || (colon != std::string::npos && !formant)) {
                 e = "--snapshot-wheels expects PITCH or PITCH:FORMANT in semitones, got '" + v + "'";
                 return false;
             }
             o.snapshotPitchWheel = pitch;
             // Assigned even when empty, so a later "--snapshot-wheels 2" also clears the formant
             // of an earlier "2:-1".
             o.snapshotFormantWheel = formant;
             return true;
         }},
        {"--load-preset", path(o.loadPreset)},
        {"--save-preset", path(o.savePreset)},
        {"--load-bank", path(o.loadBank)},
        {"--save-bank", path(o.saveBank)},
        {"--program-name", [&](const std::string& v, std::string& e) {
             // The length is in bytes, so a character that UTF-8 encodes in two or more bytes uses
             // up more of the 27.
             if (v.size() > 27) {
                 e = "--program-name takes at most 27 characters";
                 return false;
             }
             o.programName = v;
             return true;
         }},
        {"--block", [&](const std::string& v, std::string& e) {
             std::optional<int> n = parseInteger(v);
             // Signs are already refused by parseInteger, so the lower limit is there for 0.
             if (!n || *n < 1 || *n > kMaxBlockSize) {
                 e = "bad value for --block: '" + v + "' (1 to " + std::to_string(kMaxBlockSize) + " frames)";
                 return false;
             }
             o.blockSize = *n;
             return true;
         }},
        {"--output-format", [&](const std::string& v, std::string& e) {
             static const std::map<std::string, SampleFormat> formats = {
                 {"float", SampleFormat::float32}, {"pcm16", SampleFormat::pcm16}, {"pcm24", SampleFormat::pcm24}};
             auto it = formats.find(v);
             if (it == formats.end()) {
                 e = "bad value for --output-format: '" + v + "' (float, pcm16 or pcm24)";
                 return false;
             }
             o.outputFormat = it->second;
             return true;
         }},
    };
    // The pointers lead into the local result, so a flag found below is stored directly. Both
    // spellings of help share one boolean.
    std::map<std::string, bool*> flags = {
        {"--list", &o.list},
        {"--preserve-formants", &o.preserveFormants},
        {"--glide", &o.glide},
        {"--compensate-latency", &o.compensateLatency},
        {"--quiet", &o.quiet},
        {"--help", &o.help},
        {"-h", &o.help},
    };

    // Set by "--", after which even arguments that start with a dash are taken as paths.
    bool onlyPositional = false;
    for (size_t i = 0; i < arguments.size(); ++i) {
        std::string arg = arguments[i];
        // An empty argument or a lone "-" is too short to be an option and counts as positional.
        if (onlyPositional || arg.size() < 2 || arg[0] != '-') {
            positional.push_back(arg);
            continue;
        }
        if (arg == "--") {
            onlyPositional = true;
            continue;
        }
        std::optional<std::string> inlineValue;
        size_t equals = arg.find('=');
        // Splits at the first '=', so "--set=Mix=0.5" leaves "Mix=0.5" whole for parseSetting.
        // Options with a single dash are not split.
        if (arg.rfind("--", 0) == 0 && equals != std::string::npos) {
            inlineValue = arg.substr(equals + 1);
            arg = arg.substr(0, equals);
        }
        // Flags are looked up first and refuse an attached value, so "--quiet=1" is an error.
        if (auto flag = flags.find(arg); flag != flags.end()) {
            if (inlineValue)
                return fail(arg + " takes no value");
            *flag->second = true;
            continue;
        }
        auto option = valued.find(arg);
        if (option == valued.end())
            return fail("unknown option " + arg + " (see --help)");
        std::string value;
        // Presence is tested, not content: "--midi=" has a value, the empty text, and is refused
        // by its handler instead of taking the next argument.
        if (inlineValue) {
            value = *inlineValue;
        } else if (i + 1 < arguments.size()) {
            // The next argument is taken whatever it looks like, so "--pitch -3" works. In the
            // same way, an option left without its value swallows the option after it.
            value = arguments[++i];
        } else {
            return fail(arg + " needs a value");
        }
        std::string error;
        // Handlers that leave the message empty get a general one that names the option.
        if (!option->second(value, error))
            return fail(error.empty() ? "bad value for " + arg : error);
    }

    // Help skips the checks below, but an error in any argument has already returned by now, even
    // one placed after --help.
    if (o.help) {
        result.ok = true;
        return result;
    }
    if (positional.empty())
        return fail("missing the plug-in library (usage: sondrel-render [options] PLUGIN [INPUT OUTPUT])");
    // One path or three are valid. Two means an input without an output, which deserves its own
    // message.
    if (positional.size() == 2)
        return fail("missing the output file (usage: sondrel-render [options] PLUGIN [INPUT OUTPUT])");
    // Names the first surplus argument, the fourth path.
    if (positional.size() > 3)
        return fail("too many arguments: '" + positional[3] + "'");
    o.pluginPath = positional[0];
    if (positional.size() == 3) {
        o.inputPath = positional[1];
        o.outputPath = positional[2];
    }
    // These options act on a render, so giving them without one is reported instead of being
    // ignored.
    if (!o.rendering() && (!o.notes.empty() || !o.midiPath.empty() || o.compensateLatency))
        return fail("--note, --midi and --compensate-latency need INPUT and OUTPUT");
    // The optionals are tested for presence, so an explicit 0 counts as given. The formant wheel
    // needs no test of its own because its handler sets it together with the pitch wheel.
    if (o.snapshotPath.empty() && (o.snapshotProcessSeconds || o.snapshotOpenSeconds || o.snapshotPitchWheel))
        return fail("--snapshot-process, --snapshot-open and --snapshot-wheels need --snapshot FILE.png");
    // Comes last so that the more specific messages above win over this general one.
    if (!o.rendering() && !o.list && o.savePreset.empty() && o.saveBank.empty() && o.snapshotPath.empty())
        return fail("nothing to do: give INPUT and OUTPUT, --list, --save-preset, --save-bank or --snapshot");
    result.ok = true;
    return result;
}

// The raw string starts right after its opening parenthesis, so there is no blank first line, and
// it ends at the first closing parenthesis followed by a double quote, a pair the text must
// therefore not contain. Limits such as 27 characters, 600 seconds and 40 seconds are typed out
// here again, so a change in the handlers needs the same change here.
std::string helpText() {
    return R"(usage: sondrel-render [options] PLUGIN [INPUT OUTPUT]

Loads the VST 2.4 effect library PLUGIN and renders the audio file INPUT
(mono or stereo, any sample rate) through it into the WAV file OUTPUT, at the
input's sample rate. Without INPUT and OUTPUT it only lists or saves settings,
or draws Sondrel's panel (--snapshot).

Parameters (applied in this order: bank, preset, --set, musician's units,
program name):
  --set NAME=VALUE     set a parameter by name (exact, else in any letter case;
                       a name that several parameters share needs the index)
  --set INDEX=VALUE    set a parameter by index; VALUE is 0 to 1; repeatable
  --list               print index, name, label and value of every parameter
                       (after all settings have been applied)

Sondrel's musician's units (for the plug-in with uniqueID 'Sdrl'):
  --pitch SEMITONES    pitch wheel shift; whole or fractional semitones
  --formant SEMITONES  formant wheel shift; also turns Preserve formants on
  --preserve-formants  turn Preserve formants on
  --mix PERCENT        wet share of the output, 0 to 100
  A shift must lie within the current Range (parameter 6): +-1, 2, 3, 4, 6,
  12 or 24 semitones. A shift off the Snap grid (not a whole semitone, or an
  odd number of semitones with the 24-semitone Range, whose grid is 2) turns
  that wheel's Snap off (Snap, or Snap timbre for the formant wheel).
  --glide              let the wheels glide from the centre to their settings
                       as in a live host; without it they start the render
                       standing on them (the program is selected once more
                       when everything is set, which parks them)

MIDI:
  --note NOTE:START:END  play MIDI NOTE from START to END seconds; repeatable
  --midi FILE.mid        play a Standard MIDI File: notes and pitch bend,
                         with its tempo map
  When notes are played, Sondrel's "Constant on" (parameter 11) is turned
  off so that every held note plays a voice of its own (up to eight); set it
  yourself with --set 11=1 to keep constant mode. Events are sent before the
  block in which they fall; blocks are split at event times.

Presets (opaque chunks for plug-ins that have them, else parameter lists):
  --load-preset FILE.fxp   --save-preset FILE.fxp
  --load-bank FILE.fxb     --save-bank FILE.fxb
  --program-name TEXT      name the current program (at most 27 characters)
  Presets are saved after all settings have been applied, before rendering.

The editor's panel as a picture (Sondrel only; no window or host needed):
  --snapshot FILE.png   draw the panel with the settings above, after the
                        render when INPUT and OUTPUT are given (the lamp then
                        shows the end of the input, the wheels where the
                        audio left them), and write it as a PNG
  --snapshot-process SECONDS
                        process that much silence first (0 to 600), as a
                        host would: with --glide the wheels are seen on
                        their way from the centre to their settings
  --snapshot-open SECONDS
                        the panel as it looks that long after opening (0 to
                        40): the wheel caption fades out over 8 seconds, the
                        input lamp decays; default 0, just opened
  --snapshot-wheels PITCH[:FORMANT]
                        draw the wheels at these shifts in semitones (within
                        the Range) instead of where the engine has them
  Text is drawn with the plug-in's own embedded faces, so the picture is the
  same on every machine.

Rendering:
  --compensate-latency  remove the plug-in's reported latency: the output
                        lines up with the input and has its length
  --block FRAMES        largest block handed to the plug-in (default 512)
  --output-format F     float (32-bit), pcm16 or pcm24; by default the input's
                        own: pcm16 for 8- and 16-bit PCM, pcm24 for 24-bit,
                        float for anything else. Integer formats clip at full
                        scale; the tool warns when they had to
  --quiet               no progress bar (it is shown only on a terminal)
  --help                this text

Exit status:
  0  success
  1  bad command line (unknown option, missing or malformed argument or value)
  2  input audio or MIDI file missing, unreadable, or not mono or stereo
  3  plug-in library missing, not a VST 2.4 plug-in, or it failed to start
  4  unknown parameter name or index, a Sondrel unit used with another
     plug-in, or a shift outside the Range
  5  preset or bank missing, truncated, corrupt, for another plug-in (fxID),
     or refused by the plug-in
  6  an output file (audio, preset, bank, picture) could not be written
  9  internal error
On any error OUTPUT is left as it was (no half-written file): the audio goes
to a temporary file beside it, renamed to OUTPUT only when complete; the
temporary file is removed when the run fails or is interrupted (Ctrl-C,
SIGTERM). OUTPUT may not be INPUT (by any path), a directory or a read-only
file. An input WAV cut short (its header promises more audio than the file
holds) renders what is there, with a warning.
)";
}
