// The module's entry point, exported as VSTPluginMain and as main (the older
// name). The Windows DLLs export main through the .def file; the Linux module
// defines it under an assembler name, since C++ reserves ::main.
#include <new>

#include "plugin/EffectVST.h"

#if defined(_WIN32)
#define SONDREL_EXPORT
#else
#define SONDREL_EXPORT __attribute__((visibility("default")))
#endif

extern "C" SONDREL_EXPORT AEffect* VSTCALLBACK VSTPluginMain(VstHostCallback host) {
    try {
        if (!host || host(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) == 0)
            return nullptr; // no usable host
        EffectVST* effect = new (std::nothrow) EffectVST(host);
        return effect ? effect->getAeffect() : nullptr;
    } catch (...) {
        return nullptr; // allocation failed during construction
    }
}

#if !defined(_WIN32)
extern "C" SONDREL_EXPORT AEffect* sondrelLegacyMain(VstHostCallback host) __asm__("main");
extern "C" AEffect* sondrelLegacyMain(VstHostCallback host) { return VSTPluginMain(host); }
#endif
