/*
 * Keeps existing files whole while new contents are written, and reads and checks files for the
 * rest of the tool. A ReplacedFile only chooses a temporary name and registers it; the caller
 * creates, fills and closes that file, then calls commit() to rename it. The registered names sit
 * in a small static table that the signal handler walks. Destruction without commit() deletes the
 * temporary file and frees its table entry.
 */
#include "tools/sondrel-render/ReplacedFile.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#ifdef _WIN32
#include <io.h>
#include <process.h>
#define currentProcessId _getpid
#else
#include <unistd.h>
#define currentProcessId getpid
#endif

#include "tools/sondrel-render/RenderError.h"

namespace fs = std::filesystem;

namespace {

// Temporary paths the signal handler removes: fixed storage, so the handler
// touches nothing but these bytes and the file system call. The flags are
// lock-free atomics, safe in a handler (which on Windows runs on a thread of
// its own); a path is complete before its flag is set.
constexpr int kSignalSlots = 4;
constexpr size_t kSlotPathBytes = 4096;
char signalPaths[kSignalSlots][kSlotPathBytes];
std::atomic<int> signalSlotUsed[kSignalSlots];

// Returns -1 when the path does not fit or all four slots are taken. The ReplacedFile still works
// then and its destructor still cleans up, but a signal leaves its temporary file behind.
int claimSignalSlot(const std::string& path) {
    // Equality is refused too, because the terminating zero needs the last byte: 4095 bytes is the
    // longest path accepted.
    if (path.size() >= kSlotPathBytes)
        return -1;
    for (int s = 0; s < kSignalSlots; ++s)
        if (signalSlotUsed[s].load() == 0) {
            std::memcpy(signalPaths[s], path.c_str(), path.size() + 1);
            signalSlotUsed[s].store(1);
            return s;
        }
    return -1;
}

void releaseSignalSlot(int slot) {
    if (slot >= 0)
        signalSlotUsed[slot].store(0);
}

extern "C" void removeTemporariesAndExit(int signalNumber) {
    for (int s = 0; s < kSignalSlots; ++s)
        if (signalSlotUsed[s].load() != 0)
#ifdef _WIN32
            _unlink(signalPaths[s]);
#else
            unlink(signalPaths[s]);
#endif
    // The default action must be back before raise(), or the signal would lead to this handler
    // again instead of ending the process.
    std::signal(signalNumber, SIG_DFL);
    std::raise(signalNumber);
}

} // namespace

void removeTemporariesOnSignals() {
    std::signal(SIGINT, removeTemporariesAndExit);
    std::signal(SIGTERM, removeTemporariesAndExit);
}

void checkWritableTarget(const std::string& path) {
    std::error_code error;
    // With an error_code a missing path does not throw; it yields a status that is neither a
    // directory nor existing, so a new file passes both checks.
    const fs::file_status status = fs::status(fs::path(path), error);
    if (fs::is_directory(status))
        throw RenderError(ExitCode::output, "cannot write " + path + ": it is a directory; give a file name");
    if (fs::exists(status)) {
        // One write bit for anyone is enough: mode 0644 passes, 0444 is refused.
        const fs::perms writeBits = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
        if ((status.permissions() & writeBits) == fs::perms::none)
            throw RenderError(ExitCode::output, "cannot write " + path + ": the file is read-only; it is kept as it is");
    }
}

bool sameFile(const std::string& a, const std::string& b) {
    std::error_code error;
    return fs::equivalent(fs::path(a), fs::path(b), error) && !error;
}

// "out.wav" in process 1234 gets "out.wav.part1234". Staying in the same directory lets the final
// rename replace the target directly, and the process number keeps parallel runs apart.
// temporaryPath_ is built from targetPath_, so targetPath_ must stay declared first.
ReplacedFile::ReplacedFile(std::string targetPath)
    : targetPath_(std::move(targetPath)),
      temporaryPath_(targetPath_ + ".part" + std::to_string(long(currentProcessId()))) {
    checkWritableTarget(targetPath_);
    signalSlot_ = claimSignalSlot(temporaryPath_);
}

ReplacedFile::~ReplacedFile() {
    if (!committed_)
        std::remove(temporaryPath_.c_str());
    releaseSignalSlot(signalSlot_);
}

void ReplacedFile::commit() {
    std::error_code error;
    // A file that is replaced keeps its permissions.
    const fs::file_status old = fs::status(fs::path(targetPath_), error);
    if (!error && fs::is_regular_file(old))
        fs::permissions(fs::path(temporaryPath_), old.permissions(), fs::perm_options::replace, error);
    // Failing to copy the permissions does not stop the commit; only the rename decides.
    error.clear();
    fs::rename(fs::path(temporaryPath_), fs::path(targetPath_), error);
    if (error)
        throw RenderError(ExitCode::output, "cannot write " + targetPath_ + ": " + error.message());
    committed_ = true;
    releaseSignalSlot(signalSlot_);
    // Forgetting the slot keeps the destructor from freeing it again after another ReplacedFile
    // may have claimed it.
    signalSlot_ = -1;
}

void writeFileReplacing(const std::string& path, const std::vector<uint8_t>& bytes) {
    ReplacedFile file(path);
    std::FILE* out = std::fopen(file.temporaryPath().c_str(), "wb");
    if (out == nullptr)
        throw RenderError(ExitCode::output, "cannot write " + path + ": " + std::strerror(errno));
    bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    // fclose() flushes what is still buffered, so a full disk may show only here. It runs even
    // after a short write, so the file is closed before the throw.
    bool closed = std::fclose(out) == 0;
    if (!written || !closed)
        throw RenderError(ExitCode::output, "cannot write " + path + ": the disk refused the data");
    file.commit();
}

bool readWholeFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& reason) {
    std::error_code error;
    if (std::filesystem::is_directory(std::filesystem::path(path), error)) {
        reason = "is a directory";
        return false;
    }
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (in == nullptr) {
        reason = std::strerror(errno);
        return false;
    }
    bytes.clear();
    uint8_t buffer[65536];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, in)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + got);
    // fread() returns 0 both at the end and on an error, and ferror() tells them apart. After an
    // error `bytes` may hold the part already read.
    bool failed = std::ferror(in) != 0;
    std::fclose(in);
    if (failed) {
        reason = "read error";
        return false;
    }
    return true;
}
