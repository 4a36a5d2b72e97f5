/*
 * Runs a program as a child process with its standard output and error sent to two files, then
 * reads them back, deletes them and returns the text with the exit status. Windows builds one
 * quoted command line for CreateProcess, while other systems pass an argument array to
 * posix_spawn; both wait for the child to end before the files are read. The listing parser is
 * separate and turns captured text into vectors indexed by parameter number.
 */
#include "tests/render/ToolRun.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
extern char** environ;
#endif

namespace {

// The program's output with Windows line ends read as plain ones.
std::string readText(const std::string& path) {
    // A file that cannot be opened gives an empty string, not an error.
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    std::string text;
    for (char c : buffer.str())
        if (c != '\r')
            text += c;
    return text;
}

std::string captureBase() {
    // The process id keeps test processes running side by side apart, and the atomic counter keeps
    // runs within one process apart: /capture-4242-0, then /capture-4242-1.
    static std::atomic<int> counter{0};
    std::filesystem::create_directories(RENDER_WORK_DIR);
#ifdef _WIN32
    long pid = long(GetCurrentProcessId());
#else
    long pid = long(getpid());
#endif
    char name[64];
    std::snprintf(name, sizeof name, "/capture-%ld-%d", pid, counter++);
    return std::string(RENDER_WORK_DIR) + name;
}

#ifdef _WIN32
// One argument quoted for CommandLineToArgvW / the C runtime's parser.
std::string quoteArgument(const std::string& arg) {
    // Backslashes are held back until the next character is known, because they are special only
    // before a quote. One backslash and a quote become three backslashes and a quote; the
    // backslash in a\b stays single.
    std::string quoted = "\"";
    size_t backslashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        if (c == '"')
            quoted.append(backslashes * 2 + 1, '\\');
        else
            quoted.append(backslashes, '\\');
        backslashes = 0;
        quoted += c;
    }
    // The closing quote comes next, so trailing backslashes are doubled to keep them from escaping
    // it.
    quoted.append(backslashes * 2, '\\');
    return quoted + "\"";
}

HANDLE inheritableFile(const std::string& path) {
    // TRUE makes the handle inheritable; the child receives it only because CreateProcessA is also
    // told to inherit handles.
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    return CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, CREATE_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}
#endif

} // namespace

ToolResult runProgram(const std::string& program, const std::vector<std::string>& arguments) {
    std::string base = captureBase();
    std::string outPath = base + ".out", errPath = base + ".err";
    ToolResult result;
#ifdef _WIN32
    std::string commandLine = quoteArgument(program);
    for (const std::string& a : arguments) {
        commandLine += ' ';
        commandLine += quoteArgument(a);
    }
    HANDLE out = inheritableFile(outPath), err = inheritableFile(errPath);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION process = {};
    // CreateProcessA takes a writable, null-terminated command line, hence the copy.
    std::vector<char> line(commandLine.begin(), commandLine.end());
    line.push_back('\0');
    if (CreateProcessA(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                       &process)) {
        WaitForSingleObject(process.hProcess, INFINITE);
        DWORD code = 0;
        GetExitCodeProcess(process.hProcess, &code);
        result.status = int(code);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    // The files were opened without delete sharing, so these handles must be closed before the
    // removal below.
    CloseHandle(out);
    CloseHandle(err);
#else
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // These actions take effect in the child, before the program starts: descriptor 1 is its
    // standard output, 2 its standard error.
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> argv;
    // The array borrows the strings' own storage, which outlives the spawn call.
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
        int wstatus = 0;
        waitpid(pid, &wstatus, 0);
        result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
#endif
    result.out = readText(outPath);
    result.err = readText(errPath);
    std::filesystem::remove(outPath);
    std::filesystem::remove(errPath);
    return result;
}

ToolResult runTool(const std::vector<std::string>& arguments) { return runProgram(RENDER_TOOL, arguments); }

Listing parseListing(const std::string& text) {
    Listing listing;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("program: ", 0) == 0) {
            listing.programName = line.substr(9);
            continue;
        }
        // "%3d  %-20s %-10s %.9g": the index first, the value last; the name starts at column 5.
        size_t lastSpace = line.find_last_of(' ');
        // The length check comes first so that reading column 2 and taking the name from column 5
        // stay in range. Column 2 holds the last digit of the right-aligned index.
        if (line.size() < 6 || lastSpace == std::string::npos || line[2] < '0' || line[2] > '9')
            continue; // not a parameter line (the summary, "saved preset ...")
        int index = std::atoi(line.substr(0, 3).c_str());
        if (index < 0 || index > 100000)
            continue;
        if (listing.values.size() <= size_t(index)) {
            listing.values.resize(size_t(index) + 1, -1.0f);
            listing.names.resize(size_t(index) + 1);
        }
        listing.values[size_t(index)] = std::strtof(line.c_str() + lastSpace + 1, nullptr);
        std::string name = line.substr(5, 20);
        // For an all-blank name the search gives npos, and npos + 1 wraps to 0, so the whole
        // string is erased.
        name.erase(name.find_last_not_of(' ') + 1);
        listing.names[size_t(index)] = name;
    }
    return listing;
}
