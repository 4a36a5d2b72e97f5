// The host-side loader's error paths and entry-point lookup, on small modules
// built for the purpose and on the plug-in itself.
#include <gtest/gtest.h>

#include <string>

#include "vst/host/PluginLibrary.h"

namespace {

TEST(PluginLibrary, FilesThatAreNoLibrary) {
    // The first path exists but is source text; the second joins two literals into a name with
    // .missing at its end, for a file that should not exist.
    for (const std::string& path : {std::string(THIS_SOURCE_FILE), std::string(THIS_SOURCE_FILE ".missing")}) {
        std::string error;
        EXPECT_EQ(PluginLibrary::open(path, error), nullptr) << path;
        // rfind with position 0 can match only at the start, so this is a prefix test that leaves
        // the rest of the message free.
        EXPECT_EQ(error.rfind("cannot load library '" + path + "'", 0), 0u) << error;
    }
}

TEST(PluginLibrary, LibraryWithoutEntryPoint) {
    std::string error;
    std::string path = FAKE_NO_ENTRY_FILE;
    EXPECT_EQ(PluginLibrary::open(path, error), nullptr);
    EXPECT_EQ(error, "no entry point VSTPluginMain or main in '" + path + "'");
}

TEST(PluginLibrary, WrongMagicIsRefusedUnderEitherEntryName) {
    struct Case {
        const char* file;
        const char* entry;
    } cases[] = {{FAKE_BAD_MAGIC_FILE, "VSTPluginMain"}, {FAKE_MAIN_ONLY_FILE, "main"}};
    for (const Case& c : cases) {
        std::string error;
        auto library = PluginLibrary::open(c.file, error);
        // Opening succeeds even for these modules: the magic belongs to the record, which is not
        // examined until instantiate calls the entry point.
        ASSERT_NE(library, nullptr) << error;
        EXPECT_EQ(library->entryName(), c.entry);
        EXPECT_EQ(library->instantiate(error), nullptr);
        EXPECT_EQ(error, "bad magic 0x12345678");
    }
}

TEST(PluginLibrary, RealPluginAndItsCallbacks) {
    std::string error;
    auto library = PluginLibrary::open(SONDREL_PLUGIN_FILE, error);
    ASSERT_NE(library, nullptr) << error;
    EXPECT_EQ(library->entryName(), "VSTPluginMain");

    // A version of 0 means no usable host: the plug-in gives no effect.
    auto refused = library->instantiate([](AEffect*, int32_t, int32_t, intptr_t, void*, float) -> intptr_t { return 0; },
                                        error);
    // The callback answers 0 to every opcode, the version query included.
    EXPECT_EQ(refused, nullptr);
    EXPECT_EQ(error, "the entry point returned no effect");

    // Two instances, each with its own callback; calls inside the entry reach it too.
    int firstCalls = 0, secondCalls = 0;
    // Each returned callback holds its counter by reference, so the counters are declared before
    // the instances that may still call them.
    auto counting = [](int& counter) {
        return [&counter](AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) -> intptr_t {
            ++counter;
            return opcode == audioMasterVersion ? kVstVersion : 0;
        };
    };
    auto first = library->instantiate(counting(firstCalls), error);
    ASSERT_NE(first, nullptr) << error;
    // A snapshot taken before the second instance exists; any later growth while that one is
    // created would mean its calls were routed to the wrong callback.
    int afterFirst = firstCalls;
    auto second = library->instantiate(counting(secondCalls), error);
    ASSERT_NE(second, nullptr) << error;
    EXPECT_GT(afterFirst, 0);
    EXPECT_EQ(firstCalls, afterFirst) << "the second instance's calls went to the first callback";
    EXPECT_GT(secondCalls, 0);
    // The count is read afresh so that the check covers the resume alone and not the calls made
    // during creation.
    int beforeResume = firstCalls;
    first->dispatch(effMainsChanged, 0, 1); // asks for MIDI through the host
    EXPECT_GT(firstCalls, beforeResume);
    first->close();
    EXPECT_EQ(first->effect(), nullptr);
    EXPECT_EQ(first->dispatch(effGetVstVersion), 0) << "a closed instance answers nothing";
    // Closing one instance must leave the other from the same library working.
    EXPECT_EQ(second->dispatch(effGetVstVersion), 2400);
}

} // namespace
