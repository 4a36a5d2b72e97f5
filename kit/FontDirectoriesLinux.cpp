// Font folders of a Linux desktop (the freedesktop locations).
#include "kit/FontDirectories.h"

#include <cstdlib>

namespace fonts {

std::vector<std::string> systemFontDirectories() {
    std::vector<std::string> dirs{"/usr/share/fonts", "/usr/local/share/fonts"};
    if (const char* home = std::getenv("HOME"); home && *home) {
        dirs.push_back(std::string(home) + "/.local/share/fonts");
        dirs.push_back(std::string(home) + "/.fonts");
    }
    return dirs;
}

} // namespace fonts
