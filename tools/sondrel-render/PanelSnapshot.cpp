/*
 * Has the plug-in draw its editor panel and stores the picture as a PNG file. writePanelSnapshot
 * first checks the plug-in's identity, then runs any silence, and only then builds the request, so
 * the parameters it uses are read after that processing. The same request goes out twice, and
 * encodePng builds the image in memory before anything is written. Failures detected here are
 * thrown as RenderError.
 */
#include "tools/sondrel-render/PanelSnapshot.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "plugin/EditorSnapshot.h"
#include "tools/sondrel-render/MusicianUnits.h"
#include "tools/sondrel-render/RenderError.h"
#include "tools/sondrel-render/ReplacedFile.h"

namespace {

constexpr double kLampPeriodSeconds = 0.040; // one idle of the snapshot request

void appendBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::string*>(png_get_io_ptr(png));
    out->append(reinterpret_cast<const char*>(data), length);
}

// Passing null instead would select libpng's default flush, which treats the io pointer as a FILE.
void flushNothing(png_structp) {}

// The silence, in blocks, with the effect resumed for it.
void processSilence(PluginSession& session, double seconds, double sampleRate, int blockSize) {
    const int64_t frames = int64_t(std::llround(seconds * sampleRate));
    if (frames <= 0)
        return;
    const size_t n = static_cast<size_t>(blockSize);
    // Both input channels share one silent buffer; the outputs are overwritten block by block and
    // dropped.
    std::vector<float> silence(n, 0.0f), left(n, 0.0f), right(n, 0.0f);
    float* inputs[2] = {silence.data(), silence.data()};
    float* outputs[2] = {left.data(), right.data()};
    session.resume();
    for (int64_t done = 0; done < frames;) {
        // The last block is cut to what remains: 44100 frames in blocks of 512 end with one of 68.
        const int32_t block = int32_t(std::min<int64_t>(blockSize, frames - done));
        session.plugin().processReplacing(inputs, outputs, block);
        done += block;
    }
    session.suspend();
}

float wheelPosition(double semitones, int span, const char* wheel) {
    const double half = span / 2.0;
    // The negation refuses NaN as well. The limits themselves pass: with a span of 24, -12 gives 0
    // and +12 gives 1.
    if (!(std::fabs(semitones) <= half)) {
        char message[160];
        std::snprintf(message, sizeof message, "--snapshot-wheels: %g semitones on the %s wheel lie outside the Range (+-%g)",
                      semitones, wheel, half);
        throw RenderError(ExitCode::parameter, message);
    }
    return float(0.5 + semitones / span);
}

} // namespace

// rgba must hold width * height * 4 bytes, rows from the top down without padding.
std::string encodePng(int width, int height, const unsigned char* rgba) {
    std::string bytes;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // With null error handlers libpng reports errors by jumping back to this setjmp, so it must
    // come before the calls that write. The info test stands first because png_jmpbuf needs a
    // valid png.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw RenderError(ExitCode::internal, "the PNG encoder failed");
    }
    png_set_write_fn(png, &bytes, &appendBytes, &flushNothing);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y)
        png_write_row(png, const_cast<png_bytep>(rgba + size_t(y) * size_t(width) * 4));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return bytes;
}

void writePanelSnapshot(PluginSession& session, const PanelSnapshotSettings& settings, double sampleRate,
                        int blockSize) {
    // Checked before any processing, because the parameter indices and the panel request below are
    // Sondrel's own.
    if (session.uniqueId() != kSondrelUniqueId)
        throw RenderError(ExitCode::parameter, "--snapshot draws Sondrel's panel (uniqueID 'Sdrl'); this plug-in is '" +
                                                   fourCharText(uint32_t(session.uniqueId())) + "'");
    processSilence(session, settings.processSeconds, sampleRate, blockSize);

    EditorSnapshot request;
    request.flags = kSnapshotEmbeddedFonts;
    // One second open gives 25 periods; longer times stop at the cap.
    request.idlePeriods =
        std::min(kMaxSnapshotIdlePeriods, int32_t(std::lround(settings.openSeconds / kLampPeriodSeconds)));
    // One flag covers both positions, so when only one wheel is given the other takes its current
    // parameter value.
    if (settings.pitchWheelSemitones || settings.formantWheelSemitones) {
        const float range = session.plugin().getParameter(sondrel_parameters::range);
        std::optional<int> span = rangeSpanSemitones(range);
        if (!span)
            throw RenderError(ExitCode::parameter, "--snapshot-wheels: the Range value selects no span");
        request.flags |= kSnapshotWheelPositions;
        request.pitchPosition = settings.pitchWheelSemitones
                                    ? wheelPosition(*settings.pitchWheelSemitones, *span, "pitch")
                                    : session.plugin().getParameter(sondrel_parameters::pitchWheel);
        request.formantPosition = settings.formantWheelSemitones
                                      ? wheelPosition(*settings.formantWheelSemitones, *span, "formant")
                                      : session.plugin().getParameter(sondrel_parameters::formantWheel);
    }
    // Asked once without pixels for the size, then drawn.
    session.plugin().dispatch(effVendorSpecific, kEditorSnapshotIndex, kEditorSnapshotValue, &request);
    // The first reply is judged by the size alone. With 4096 as the limit, the buffer is at most
    // 67108864 bytes, which fits the int32_t bufferSize.
    if (request.width <= 0 || request.height <= 0 || request.width > 4096 || request.height > 4096)
        throw RenderError(ExitCode::plugin, "the plug-in does not draw its panel on request");
    std::vector<unsigned char> pixels(size_t(request.width) * size_t(request.height) * 4);
    // Rows are packed, as encodePng expects.
    request.stride = request.width * 4;
    request.bufferSize = int32_t(pixels.size());
    request.pixels = pixels.data();
    if (session.plugin().dispatch(effVendorSpecific, kEditorSnapshotIndex, kEditorSnapshotValue, &request) != 1)
        throw RenderError(ExitCode::plugin, "the plug-in refused to draw its panel");
    const std::string png = encodePng(request.width, request.height, pixels.data());
    writeFileReplacing(settings.path, std::vector<uint8_t>(png.begin(), png.end()));
}
