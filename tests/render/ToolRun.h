#pragma once
// Runs a program to completion and captures its exit status and output, so
// tests can drive sondrel-render exactly as a user does.

#include <string>
#include <vector>

struct ToolResult {
    int status = -1; // exit status; -1 when it could not be started or died of a signal
    std::string out;
    std::string err;
};

// program and its arguments (no shell involved).
ToolResult runProgram(const std::string& program, const std::vector<std::string>& arguments);

// The sondrel-render of this build.
ToolResult runTool(const std::vector<std::string>& arguments);

// What --list printed: the program name and every parameter's value by index.
struct Listing {
    std::string programName;
    std::vector<float> values;
    std::vector<std::string> names;
};
Listing parseListing(const std::string& text);
