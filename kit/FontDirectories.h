#pragma once
// Where the system keeps its font files; one implementation per platform.
#include <string>
#include <vector>

namespace fonts {
std::vector<std::string> systemFontDirectories();
} // namespace fonts
