#pragma once
// Reads the artwork resource script: lines `<number> PNG "<file name>"`, `//` comment lines and
// blank lines; anything else is an error.
#include <map>
#include <string>

struct ResourceScript {
    std::map<int, std::string> files;   // resource number -> file name
    std::string error;                  // empty when every line was understood
};

ResourceScript readResourceScript(const std::string& path);
