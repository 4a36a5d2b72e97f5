/*
 * Renders the test editor at a given parameter value without a window, giving tests a reference
 * picture that no longer depends on the effect or its editor.
 */
#include "tests/kit/window/HostWindowSupport.h"

#include "tests/kit/window/KitTestEffect.h"

namespace kittest {
namespace {
intptr_t VSTCALLBACK quietHost(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
    return opcode == audioMasterVersion ? 2400 : 0;
}
} // namespace

PixelImage headlessPicture(float value) {
    KitTestEffect effect(&quietHost);
    effect.setParameter(0, value);
    auto* editor = static_cast<KitTestEditor*>(effect.getEditor());
    editor->open(nullptr);
    editor->getFrame()->redraw();
    // Copied before close, because closing the editor takes the frame and its image away.
    PixelImage picture = editor->getFrame()->getImage();
    editor->close();
    return picture;
}

} // namespace kittest
