// Resident memory of the built module's instances, loaded through its entry
// point as a host loads it: 1 and 20 instances, before and after their editor
// windows open (headless frames, the same views and artwork as a host window).
// The reference in the same run is the artwork's decoded size, which every
// instance would add again if the decoded bitmaps were not shared.
//
//   editor_memory [path/to/Sondrel.so]
#include <malloc.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "vst/host/PluginLibrary.h"

namespace {

// VmRSS of this process in MiB, after handing freed heap pages back to the
// system (without that, glibc keeps freed bitmaps' pages mapped and the
// figures would show the peak rather than what is held).
double residentMiB() {
    malloc_trim(0);
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return 0.0;
}

// Decoded sizes (width x height x 4 bytes) of the artwork: the ten bitmaps
// an editor holds from construction, and the thirteen its window adds.
constexpr double kMiB = 1024.0 * 1024.0;
constexpr double kEditorArtwork =
    (7.0 * 656 * 392 + 168.0 * 21504 + 209.0 * 33 + 32.0 * 32) * 4 / kMiB;
constexpr double kWindowArtwork = (267.0 * 24444 + 35.0 * 3395 + 175.0 * 24 + 163.0 * 14 + 7.0 * 38 * 2 +
                                   81.0 * 25 + 40.0 * 80 + 80.0 * 36 + 65.0 * 33 + 46.0 * 59 + 47.0 * 47 + 36.0 * 36) *
                                  4 / kMiB;

struct Measure {
    std::unique_ptr<PluginLibrary> library;
    std::vector<std::unique_ptr<PluginInstance>> instances;
    double base = 0.0;

    void grow(size_t count) {
        while (instances.size() < count) {
            std::string error;
            instances.push_back(library->instantiate(defaultHostAnswer, error));
            if (!instances.back()) {
                std::fprintf(stderr, "cannot create an instance: %s\n", error.c_str());
                std::exit(1);
            }
        }
    }
    void openAll() {
        for (auto& i : instances) {
            i->dispatch(effEditOpen, 0, 0, nullptr);
            i->dispatch(effEditIdle);
        }
    }
    void closeAll() {
        for (auto& i : instances) i->dispatch(effEditClose);
    }
    void report(const char* what) const {
        const double now = residentMiB();
        std::printf("%-34s %8.1f MiB resident, %8.1f MiB above the loaded library\n", what, now, now - base);
    }
};

} // namespace

int main(int argc, char** argv) {
    // Options meant for the benchmark programs run beside this one are ignored.
    const std::string path = argc > 1 && argv[1][0] != '-' ? argv[1] : SONDREL_PLUGIN_FILE;
    Measure m;
    std::string error;
    m.library = PluginLibrary::open(path, error);
    if (!m.library) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    std::printf("module %s\n", path.c_str());
    std::printf("decoded artwork: %.1f MiB per editor, %.1f MiB more per open window (unshared, per instance)\n\n",
                kEditorArtwork, kWindowArtwork);
    m.base = residentMiB();
    m.report("library loaded");
    m.grow(1);
    m.report("1 instance, window closed");
    m.openAll();
    m.report("1 instance, window open");
    m.closeAll();
    m.report("1 instance, window closed again");
    m.grow(20);
    m.report("20 instances, windows closed");
    m.openAll();
    m.report("20 instances, windows open");
    m.closeAll();
    m.report("20 instances, windows closed again");
    std::printf("\nunshared the artwork alone would be %.0f MiB for 20 closed and %.0f MiB for 20 open\n",
                20 * kEditorArtwork, 20 * (kEditorArtwork + kWindowArtwork));
    m.instances.clear();
    m.report("all instances destroyed");
    return 0;
}
