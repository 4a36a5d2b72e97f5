// Small modules that misbehave on purpose, for the loader's error paths.
// FAKE_KIND 1: VSTPluginMain returns a record with a wrong magic.
// FAKE_KIND 2: only the older name `main` exists; it returns the same record.
// FAKE_KIND 3: a library with no entry point at all.
#include "vst/VstAbi.h"

#if defined(_WIN32)
#define FAKE_EXPORT __declspec(dllexport)
#else
#define FAKE_EXPORT __attribute__((visibility("default")))
#endif

#if FAKE_KIND != 3
namespace {
AEffect wrongMagic{};
AEffect* makeWrongMagic() {
    wrongMagic.magic = 0x12345678;
    return &wrongMagic;
}
} // namespace
#endif

#if FAKE_KIND == 1
extern "C" FAKE_EXPORT AEffect* VSTCALLBACK VSTPluginMain(VstHostCallback) { return makeWrongMagic(); }
#elif FAKE_KIND == 2
#if defined(_WIN32)
// Exported as `main` through FakeMainOnly.def.
extern "C" AEffect* VSTCALLBACK fakeLegacyMain(VstHostCallback) { return makeWrongMagic(); }
#else
extern "C" FAKE_EXPORT AEffect* fakeLegacyMain(VstHostCallback) __asm__("main");
extern "C" AEffect* fakeLegacyMain(VstHostCallback) { return makeWrongMagic(); }
#endif
#else
extern "C" FAKE_EXPORT int fakeNothingToSeeHere() { return 3; }
#endif
