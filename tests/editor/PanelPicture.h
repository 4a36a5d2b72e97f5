#pragma once
// Whole-panel pictures for the editor tests: requested from a plug-in
// instance through its vendor request (EditorSnapshot.h), compared with the
// reference PNGs in tests/editor/reference/.
//
// A failing comparison writes <name>.actual.png and <name>.diff.png (the
// reference dimmed, differing pixels in red by the size of the difference)
// into the test's output folder and names both files. With the environment
// variable SONDREL_UPDATE_REFERENCES=1 the comparison writes the picture as
// the new reference instead (scripts/update-editor-references.sh).
#include <gtest/gtest.h>

#include <string>

#include "kit/PixelImage.h"
#include "plugin/EditorSnapshot.h"

class PluginInstance;

// The panel as the plug-in draws it after open, its first idle and
// `idlePeriods` more; text in the embedded faces. An empty image (and a test
// failure) when the request is refused.
PixelImage requestPanel(PluginInstance& plugin, int idlePeriods = 0, int32_t extraFlags = 0,
                        float pitchPosition = 0.5f, float formantPosition = 0.5f);

testing::AssertionResult matchesReference(const PixelImage& picture, const std::string& name);

// Pixels that differ between two pictures of the same size (all when the sizes differ).
long differingPixels(const PixelImage& a, const PixelImage& b);
