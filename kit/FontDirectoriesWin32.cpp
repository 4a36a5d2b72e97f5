// The Windows font folder.
#include "kit/FontDirectories.h"

#include <windows.h>

namespace fonts {

std::vector<std::string> systemFontDirectories() {
    char windir[MAX_PATH] = {};
    const UINT n = GetWindowsDirectoryA(windir, MAX_PATH);
    // A result of MAX_PATH or more means the buffer was too small; like a failure, it gives the
    // usual folder.
    if (n == 0 || n >= MAX_PATH) return {"C:\\Windows\\Fonts"};
    return {std::string(windir) + "\\Fonts"};
}

} // namespace fonts
