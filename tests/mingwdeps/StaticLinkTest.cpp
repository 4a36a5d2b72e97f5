// Windows builds only: hosts load our DLL from anywhere and carry no library
// DLLs of ours, so the libraries must be linked in, not imported.
#include <gtest/gtest.h>

#include <windows.h>

TEST(StaticLink, NoLibraryDllIsLoaded) {
    // The names these libraries' DLL builds carry on MinGW.
    const char* dlls[] = {"zlib1.dll", "libpng16.dll", "libpng16-16.dll", "libfreetype-6.dll",
                          "libfreetype.dll", "libsndfile-1.dll", "libsndfile.dll"};
    for (const char* dll : dlls)
        EXPECT_EQ(GetModuleHandleA(dll), nullptr) << dll << " is loaded";
}
