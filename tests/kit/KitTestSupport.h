/*
 * Builds small bitmaps for the kit tests and records what controls report. The bitmap makers fill
 * a PixelImage, move it into a new CBitmap and return it with one reference, which the caller must
 * release with forget. The listener and the editor only append or count, so tests can check order
 * and number of calls.
 */
#pragma once
// Small fixtures shared by the kit tests: bitmaps made from pixel lists, a
// listener that records what it hears, an editor interface that counts edits.
#include <initializer_list>
#include <string>
#include <vector>

#include "kit/CBitmap.h"
#include "kit/CColor.h"
#include "kit/CControl.h"
#include "kit/CControlListener.h"
#include "kit/VSTGUIEditorInterface.h"

inline CBitmap* makeBitmap(int w, int h, std::initializer_list<CColor> pixels) {
    PixelImage image(w, h);
    int i = 0;
    for (const CColor& c : pixels) {
        // Pixels are listed row by row: with w = 4, entry 5 lands at (1, 1). The list must not
        // exceed w * h entries.
        image.set(i % w, i / w, c);
        ++i;
    }
    return new CBitmap(std::move(image));
}

inline CBitmap* makeSolidBitmap(int w, int h, CColor c) {
    PixelImage image(w, h);
    image.fill(c);
    return new CBitmap(std::move(image));
}

struct RecordingListener : CControlListener {
    std::vector<float> values;
    int begins = 0;
    int ends = 0;
    void valueChanged(CControl* control) override { values.push_back(control->getValue()); }
    void controlBeginEdit(CControl*) override { ++begins; }
    void controlEndEdit(CControl*) override { ++ends; }
};

struct CountingEditor : VSTGUIEditorInterface {
    std::vector<long> begun;
    std::vector<long> ended;
    explicit CountingEditor(long mode = kLinearMode) { knobMode = mode; }
    void beginEdit(long index) override { begun.push_back(index); }
    void endEdit(long index) override { ended.push_back(index); }
};

inline std::string describe(CColor c) {
    return "(" + std::to_string(c.red) + ", " + std::to_string(c.green) + ", " + std::to_string(c.blue) + ", " +
           std::to_string(c.alpha) + ")";
}
