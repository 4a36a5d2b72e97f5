// sondrel-wheel-trajectory: the pitch wheel's path after a target step, under
// the default settings and under a physics setting, as CSV and as a PNG plot.
//
//   sondrel-wheel-trajectory [--out DIR] [--rate HZ] [--seconds S] [--every N]
//                            [--gravity G] [--inertia I] [--from V] [--to V]
//   sondrel-wheel-trajectory --write-reference FILE

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "PlotCanvas.h"
#include "WheelTrajectory.h"

namespace {

// Values from the command line, preset to what applies when an option is left out. A non-empty
// referencePath switches main to writing the reference file, and the other fields then have no
// effect.
struct Options {
    // Must exist already: the output paths are built by appending a file name, and fopen creates
    // no directories, so a missing one ends in exit status 1.
    std::string outDir = "out";
    std::string referencePath;
    float rate = 44100.0f;
    double seconds = 2.0;
    int64_t every = 16;
    // Gravity and inertia reach only the physics path; the plain path keeps the defaults of
    // WheelSetting.
    float gravity = 0.3f;
    float inertia = 0.5f;
    float from = 0.5f;
    float to = 0.75f;
};

// The default directory and step are spelled out here as text, so a change to those fields of
// Options must be repeated in this string.
constexpr const char* kUsage =
    "usage: sondrel-wheel-trajectory [--out DIR] [--rate HZ] [--seconds S] [--every N]\n"
    "                                [--gravity G] [--inertia I] [--from V] [--to V]\n"
    "       sondrel-wheel-trajectory --write-reference FILE\n"
    "Writes the pitch wheel's path after a target step from V to V (wheel units 0..1,\n"
    "default 0.5 to 0.75) under the default settings and with physics (gravity G, inertia I)\n"
    "as DIR/wheel-trajectory.csv and DIR/wheel-trajectory.png (default DIR: out), one row\n"
    "every N samples of S seconds at HZ. --write-reference writes the tests' reference file.\n"
    "Exit status: 0 written, 1 a file could not be written, 2 bad arguments.\n";

// Fills `o` (help: only o.help); on a bad command line prints one line and returns false.
bool parse(int argc, char** argv, Options& o, bool& help) {
    // Options are read as name and value pairs. Help is the exception: it takes no value and
    // returns at once, so arguments after it are not checked, while an error before it still wins.
    help = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            help = true;
            return true;
        }
        // Null when the option is the last argument. The lambda below reads it unchecked, so it
        // may be called only after the null test in the chain further down.
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        std::string problem;
        // Reads the value as a double and casts it to the type of the field, so "16.9" for --every
        // is stored as 16.
        auto number = [&](auto& field) {
            char* end = nullptr;
            const double v = std::strtod(value, &end);
            // Refuses text without a number, trailing characters ("44100Hz" stops at the H) and
            // huge values. The negated comparison also refuses NaN, for which every comparison is
            // false. The limit keeps the cast to int64_t within range.
            if (end == value || *end != '\0' || !(std::fabs(v) < 1e12))
                return false;
            field = static_cast<std::remove_reference_t<decltype(field)>>(v);
            return true;
        };
        static const char* const kKnown[] = {"--out",   "--write-reference", "--rate", "--seconds", "--every",
                                             "--gravity", "--inertia",       "--from", "--to"};
        // The name is checked before the value, so an unknown option at the end of the line is
        // reported as unknown and not as lacking a value.
        bool known = false;
        for (const char* name : kKnown)
            known = known || arg == name;
        if (!known)
            problem = "unknown option " + arg;
        else if (value == nullptr)
            problem = arg + " needs a value";
        else if (arg == "--out")
            o.outDir = value;
        else if (arg == "--write-reference")
            o.referencePath = value;
        else {
            // The last branch stands for --to without testing the name. A numeric option added to
            // kKnown needs a branch of its own here, or its value would land in `to`.
            bool ok = false;
            if (arg == "--rate")
                ok = number(o.rate);
            else if (arg == "--seconds")
                ok = number(o.seconds);
            else if (arg == "--every")
                ok = number(o.every);
            else if (arg == "--gravity")
                ok = number(o.gravity);
            else if (arg == "--inertia")
                ok = number(o.inertia);
            else if (arg == "--from")
                ok = number(o.from);
            else
                ok = number(o.to);
            if (!ok)
                problem = "bad value for " + arg + ": '" + value + "'";
        }
        if (!problem.empty()) {
            std::fprintf(stderr, "sondrel-wheel-trajectory: %s (see --help)\n", problem.c_str());
            return false;
        }
        // Steps over the value just used. It is never examined as an option, so negative numbers
        // such as "--from -0.1" are accepted.
        ++i;
    }
    // recordWheelTrajectory needs at least 1. Zero, negative numbers and fractions such as 0.5,
    // which the cast turned into 0, are raised rather than refused.
    if (o.every < 1)
        o.every = 1;
    // Both values become divisors later. The test comes after the cast to float, so a rate like
    // 1e-50, which rounds to 0, is caught too.
    if (!(o.rate > 0.0f) || !(o.seconds > 0.0)) {
        std::fprintf(stderr, "sondrel-wheel-trajectory: --rate and --seconds must be above 0\n");
        return false;
    }
    return true;
}

// All three numbers are passed on every call, and printf ignores arguments the pattern does not
// use. The pattern may hold up to three conversions, each for a double; text beyond 159 characters
// is cut off.
std::string format(const char* pattern, double a, double b = 0.0, double c = 0.0) {
    char text[160];
    std::snprintf(text, sizeof text, pattern, a, b, c);
    return text;
}

// First sample from which the position stays equal to the aim.
int64_t settledFrom(const WheelTrajectory& path) {
    // Any later sample off the aim resets the result, so a path that crosses the aim while
    // overshooting does not count as settled. If it touches the aim at sample 320, leaves at 336
    // and returns for good at 480, the answer is 480. The result is -1 when the last kept sample
    // is off the aim, and it is only as fine as the `every` spacing.
    int64_t from = -1;
    for (const WheelSample& s : path.samples) {
        if (s.pitchPosition == path.pitchAim) {
            if (from < 0)
                from = s.sample;
        } else {
            from = -1;
        }
    }
    return from;
}

// Layers are painted from back to front: grid, axes, aim line, curves, then title and legend. Both
// curves share one scale so that they can be compared directly.
void drawPlot(const Options& o, const WheelTrajectory& plain, const WheelTrajectory& physics, PlotCanvas& canvas) {
    const Rgba ink{40, 40, 48, 255}, grid{222, 222, 228, 255}, blue{36, 99, 200, 255}, orange{230, 120, 20, 255},
        targetInk{120, 120, 120, 255};
    // The margins leave room for labels. On the 1000 by 560 canvas from main the plot spans x 80
    // to 970 and y 60 to 490.
    const int left = 80, right = canvas.width() - 30, top = 60, bottom = canvas.height() - 70;

    // Starts from the step's two ends, because the kept samples begin at sample `every` and do not
    // include the starting position.
    double low = std::min(o.from, o.to), high = std::max(o.from, o.to);
    for (const auto* path : {&plain, &physics})
        for (const WheelSample& s : path->samples) {
            low = std::min(low, static_cast<double>(s.pitchPosition));
            high = std::max(high, static_cast<double>(s.pitchPosition));
        }
    // Adds 8 percent on each side. The small constant keeps the range above zero when nothing
    // moves, since py divides by it. For a path within 0.5 to 0.75 the axis runs from about 0.48
    // to 0.77.
    const double pad = (high - low) * 0.08 + 1e-6;
    low -= pad;
    high += pad;
    const double duration = o.seconds;
    auto px = [&](double seconds) { return left + (right - left) * seconds / duration; };
    // Positions grow upwards while y grows towards the bottom edge, so `low` lands on bottom and
    // `high` on top.
    auto py = [&](double position) { return bottom - (bottom - top) * (position - low) / (high - low); };

    // Grid: ten time divisions and eight position divisions, labelled.
    for (int i = 0; i <= 10; ++i) {
        const double t = duration * i / 10.0;
        const int x = static_cast<int>(px(t));
        canvas.fillRect(x, top, x, bottom, grid);
        canvas.text(x - 12, bottom + 8, format("%.2f", t), ink);
    }
    for (int i = 0; i <= 8; ++i) {
        const double v = low + (high - low) * i / 8.0;
        const int y = static_cast<int>(py(v));
        canvas.fillRect(left, y, right, y, grid);
        canvas.text(left - 58, y - 3, format("%.4f", v), ink);
    }
    canvas.fillRect(left, top, left, bottom, ink);
    canvas.fillRect(left, bottom, right, bottom, ink);
    canvas.dashedHorizontal(left, right, static_cast<int>(py(plain.pitchAim)), targetInk);

    for (const auto& [path, colour] : {std::pair{&plain, blue}, std::pair{&physics, orange}}) {
        // Time 0 has no sample, so each curve is joined to the starting position by hand.
        double lastX = px(0.0), lastY = py(o.from);
        for (const WheelSample& s : path->samples) {
            const double x = px(static_cast<double>(s.sample) / o.rate), y = py(s.pitchPosition);
            canvas.line(lastX, lastY, x, y, colour, 2);
            lastX = x;
            lastY = y;
        }
    }

    canvas.text(left, 18, format("PITCH WHEEL POSITION AFTER A TARGET STEP %.4g TO %.4g AT %.0f HZ", o.from, o.to, o.rate),
                ink, 2);
    canvas.text(left + (right - left) / 2 - 40, bottom + 30, "TIME (S)", ink);
    canvas.fillRect(left + 10, top + 10, left + 30, top + 13, blue);
    // The smooth value in both legend lines is fixed text that matches the default of
    // WheelSetting; change them together.
    canvas.text(left + 38, top + 8, "DEFAULT: GRAVITY 1 (PHYSICS OFF), SMOOTH 0.5", ink);
    canvas.fillRect(left + 10, top + 26, left + 30, top + 29, orange);
    canvas.text(left + 38, top + 24, format("GRAVITY %.3g, INERTIA %.3g, SMOOTH 0.5", o.gravity, o.inertia), ink);
    canvas.dashedHorizontal(left + 10, left + 30, top + 43, targetInk);
    canvas.text(left + 38, top + 40, "AIM", ink);
}

} // namespace

int main(int argc, char** argv) {
    Options o;
    bool help = false;
    if (!parse(argc, argv, o, help))
        return 2;
    if (help) {
        std::fputs(kUsage, stdout);
        return 0;
    }

    if (!o.referencePath.empty()) {
        // Binary mode keeps line ends as formatWheelReference made them, so the file has the same
        // bytes on every platform.
        FILE* file = std::fopen(o.referencePath.c_str(), "wb");
        const std::string text = formatWheelReference();
        // The order matters: the null test guards fwrite, and fclose comes last because buffered
        // data may fail to reach the disk only then.
        if (file == nullptr || std::fwrite(text.data(), 1, text.size(), file) != text.size() || std::fclose(file) != 0) {
            std::fprintf(stderr, "sondrel-wheel-trajectory: cannot write %s\n", o.referencePath.c_str());
            return 1;
        }
        return 0;
    }

    WheelSetting plainSetting;
    plainSetting.name = "default";
    plainSetting.sampleRate = o.rate;
    plainSetting.startValue = o.from;
    plainSetting.stepValue = o.to;
    // Copied from the plain setting, so besides the name the two runs differ only in gravity and
    // inertia.
    WheelSetting physicsSetting = plainSetting;
    physicsSetting.name = "physics";
    physicsSetting.gravity = o.gravity;
    physicsSetting.inertia = o.inertia;

    // The product is computed in double and rounded: 2 s at 44100 Hz give 88200 steps, of which
    // every 16th makes 5512 rows.
    const auto count = static_cast<int64_t>(std::llround(o.seconds * o.rate));
    const WheelTrajectory plain = recordWheelTrajectory(plainSetting, count, o.every);
    const WheelTrajectory physics = recordWheelTrajectory(physicsSetting, count, o.every);

    const std::string csvPath = o.outDir + "/wheel-trajectory.csv";
    FILE* csv = std::fopen(csvPath.c_str(), "w");
    if (csv == nullptr) {
        std::fprintf(stderr, "sondrel-wheel-trajectory: cannot write %s\n", csvPath.c_str());
        return 1;
    }
    std::fprintf(csv, "sample,seconds,aim,default_position,physics_position,physics_velocity\n");
    // Both runs used the same count and spacing, so equal indices mean equal sample numbers and
    // one bound serves both lists.
    for (size_t i = 0; i < plain.samples.size(); ++i) {
        const WheelSample& a = plain.samples[i];
        const WheelSample& b = physics.samples[i];
        // Nine significant digits are enough to recover a float exactly.
        std::fprintf(csv, "%lld,%.6f,%.9g,%.9g,%.9g,%.9g\n", static_cast<long long>(a.sample),
                     static_cast<double>(a.sample) / o.rate, plain.pitchAim, a.pitchPosition, b.pitchPosition,
                     b.pitchVelocity);
    }
    if (std::fclose(csv) != 0)
        return 1;

    PlotCanvas canvas(1000, 560, Rgba{255, 255, 255, 255});
    drawPlot(o, plain, physics, canvas);
    const std::string pngPath = o.outDir + "/wheel-trajectory.png";
    if (!writePng(canvas, pngPath)) {
        std::fprintf(stderr, "sondrel-wheel-trajectory: cannot write %s\n", pngPath.c_str());
        return 1;
    }

    // Starting at the aim makes the overshoot 0 for a path that never passes it. An upward step
    // looks for the maximum and a downward one for the minimum.
    float peak = physics.pitchAim;
    for (const WheelSample& s : physics.samples)
        peak = o.to >= o.from ? std::max(peak, s.pitchPosition) : std::min(peak, s.pitchPosition);
    // A fixed factor is enough because this tool leaves the range of WheelSetting at its default.
    // A peak of 0.76 against an aim of 0.75 is reported as 0.24 semitones.
    const double semitonesPerUnit = 24.0; // the default Range
    std::printf("wheel trajectory: default reaches its aim at %.3f s; gravity %.3g/Inertia %.3g overshoots by %.2f "
                "semitones and parks at %.3f s; wrote %s and %s\n",
                static_cast<double>(settledFrom(plain)) / o.rate, o.gravity, o.inertia,
                std::fabs(peak - physics.pitchAim) * semitonesPerUnit,
                static_cast<double>(settledFrom(physics)) / o.rate, csvPath.c_str(), pngPath.c_str());
    return 0;
}
