// sondrel-render: renders an audio file through a VST 2.4 effect library.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/sondrel-render/RenderTool.h"
#include "tools/sondrel-render/ReplacedFile.h"

int main(int argc, char** argv) {
    removeTemporariesOnSignals(); // an interrupted render leaves no temporary file
    std::vector<std::string> arguments(argv + 1, argv + argc);
    return runRenderTool(arguments, stdout, stderr);
}
