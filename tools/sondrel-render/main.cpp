// sondrel-render: renders an audio file through a VST 2.4 effect library.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/sondrel-render/RenderTool.h"

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    return runRenderTool(arguments, stdout, stderr);
}
