/*
 * Parses the script line by line with two patterns and carries on after a bad line, so error
 * gathers a message for each problem while files still holds the entries that could be read.
 */
#include "tests/artwork/ResourceScript.h"

#include <fstream>
#include <regex>

ResourceScript readResourceScript(const std::string& path) {
    ResourceScript script;
    std::ifstream in(path);
    if (!in) {
        script.error = "cannot open " + path;
        return script;
    }
    const std::regex entry(R"re(^(\d+) PNG "([^"]+)"$)re");
    const std::regex ignorable(R"re(^\s*(//.*)?$)re");
    std::string line;
    int lineNumber = 0;
    while (std::getline(in, line)) {
        ++lineNumber;
        std::smatch m;
        if (std::regex_match(line, m, entry)) {
            const int number = std::stoi(m[1]);
            // emplace leaves an existing entry alone, so the first file name listed for a number
            // stays.
            if (!script.files.emplace(number, m[2]).second)
                script.error += "line " + std::to_string(lineNumber) + ": number listed twice; ";
        } else if (!std::regex_match(line, ignorable)) {
            script.error += "line " + std::to_string(lineNumber) + " not understood: " + line + "; ";
        }
    }
    return script;
}
