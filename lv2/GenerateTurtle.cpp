// Writes the bundle's Turtle files into the directory given as the only
// argument: manifest.ttl, Sondrel.ttl and presets.ttl.
#include <cstdio>
#include <fstream>
#include <string>

#include "lv2/TurtleDescription.h"

namespace {

bool writeFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) {
        std::fprintf(stderr, "sondrel_lv2_turtle: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: sondrel_lv2_turtle BUNDLE_DIRECTORY\n");
        return 2;
    }
    const std::string dir = argv[1];
    const bool ok = writeFile(dir + "/manifest.ttl", manifestTurtle()) &&
                    writeFile(dir + "/Sondrel.ttl", pluginTurtle()) &&
                    writeFile(dir + "/presets.ttl", presetsTurtle());
    return ok ? 0 : 1;
}
