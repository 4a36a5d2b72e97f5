// Every command-line tool answers --help with its usage and exit status 0,
// and refuses an unknown option, a missing value and a malformed number with
// one clear line, before it does any work.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/render/ToolRun.h"

namespace {

struct Tool {
    // Also the text expected after "usage: " in the help and before ": " in each refusal.
    const char* name;
    std::string program;
    // The test takes the first entry, so this must not be empty.
    std::vector<std::string> valued; // an option that needs a number
};

// sondrel-render is always in the list; the other two join only when the build defines the macro
// holding their program path.
std::vector<Tool> builtTools() {
    std::vector<Tool> tools = {{"sondrel-render", RENDER_TOOL, {"--block"}}};
#ifdef SONDREL_SOAK
    tools.push_back({"sondrel-soak", SONDREL_SOAK, {"--seconds-per-rate"}});
#endif
#ifdef SONDREL_WHEEL_TRAJECTORY
    tools.push_back({"sondrel-wheel-trajectory", SONDREL_WHEEL_TRAJECTORY, {"--seconds"}});
#endif
    return tools;
}

TEST(ToolOptions, HelpAndRefusals) {
    for (const Tool& tool : builtTools()) {
        for (const char* help : {"--help", "-h"}) {
            const ToolResult r = runProgram(tool.program, {help});
            EXPECT_EQ(r.status, 0) << tool.name << " " << help << "\n" << r.err;
            // rfind with position 0 can match only at the start, so this is a prefix check.
            EXPECT_EQ(r.out.rfind("usage: " + std::string(tool.name), 0), 0u) << tool.name << "\n" << r.out;
        }
        const std::string option = tool.valued.front();
        const struct {
            std::vector<std::string> args;
            std::string message;
        } refusals[] = {
            {{"--bogus"}, "unknown option --bogus"},
            {{option}, option + " needs a value"},
            {{option, "ten"}, "bad value for " + option},
        };
        for (const auto& refusal : refusals) {
            std::vector<std::string> args = refusal.args;
            // The three paths go in front so that the option stays last. Placed after it,
            // "plug.so" would be taken as the value of --block and the missing-value case would
            // vanish.
            if (tool.name == std::string("sondrel-render"))
                args.insert(args.begin(), {"plug.so", "in.wav", "out.wav"});
            const ToolResult r = runProgram(tool.program, args);
            // A program that never started also passes here with status -1, but its empty error
            // text then fails the message check below.
            EXPECT_NE(r.status, 0) << tool.name << " " << refusal.message;
            EXPECT_TRUE(r.out.empty()) << tool.name << ": no work done\n" << r.out;
            EXPECT_NE(r.err.find(tool.name + std::string(": ") + refusal.message), std::string::npos)
                << tool.name << "\n" << r.err;
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << tool.name << ": one line\n" << r.err;
        }
    }
}

} // namespace
