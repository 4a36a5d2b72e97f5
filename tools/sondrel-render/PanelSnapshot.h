#pragma once
// --snapshot: Sondrel's editor panel drawn without a window (the plug-in's
// own vendor request, plugin/EditorSnapshot.h) and written as a PNG.
//
// Optionally the effect first processes some seconds of silence, so the
// wheels move towards their settings as they would in a host, and the
// picture can show the wheels at chosen positions and the panel some time
// after opening (the caption fades over 8 seconds, the input lamp decays).
// Text is drawn with the plug-in's embedded faces, so the picture is the same
// on every machine.

#include <optional>
#include <string>

#include "tools/sondrel-render/PluginSession.h"

struct PanelSnapshotSettings {
    std::string path;                            // the PNG
    double processSeconds = 0.0;                 // silence processed before drawing
    double openSeconds = 0.0;                    // how long the panel has been open
    std::optional<double> pitchWheelSemitones;   // wheel positions drawn, in the current Range
    std::optional<double> formantWheelSemitones; // (the other wheel stays where the engine has it)
};

// Throws RenderError: parameter (not Sondrel, a wheel outside the Range),
// plugin (the plug-in refused to draw), output (the PNG cannot be written).
void writePanelSnapshot(PluginSession& session, const PanelSnapshotSettings& settings, double sampleRate,
                        int blockSize);

// The PNG bytes of a straight-alpha RGBA picture (rows top first).
std::string encodePng(int width, int height, const unsigned char* rgba);
