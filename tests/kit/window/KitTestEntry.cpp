// Entry point of the window-test plug-in.
#include "tests/kit/window/KitTestEffect.h"

#if defined(_WIN32)
#define KIT_TEST_EXPORT __declspec(dllexport)
#else
#define KIT_TEST_EXPORT __attribute__((visibility("default")))
#endif

extern "C" KIT_TEST_EXPORT AEffect* VSTCALLBACK VSTPluginMain(VstHostCallback host) {
    // Without a host callback no effect is built and the loader gets null. Otherwise the effect
    // outlives this call behind its AEffect.
    if (!host) return nullptr;
    auto* effect = new kittest::KitTestEffect(host);
    return effect->getAeffect();
}
