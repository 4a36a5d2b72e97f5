#pragma once
// Writes a file under a temporary name beside its target and renames it over
// the target only on commit(), so a failed or interrupted run never leaves a
// half-written file behind: the destructor removes an uncommitted temporary
// file, and so does SIGINT or SIGTERM once removeTemporariesOnSignals() is in
// place.
//
// The target is checked before anything is written: a directory or a
// read-only file is refused (a read-only file is kept as it is), and a file
// that is replaced keeps its permissions.

#include <cstdint>
#include <string>
#include <vector>

class ReplacedFile {
public:
    // Throws RenderError(output) when targetPath is a directory or a read-only file.
    explicit ReplacedFile(std::string targetPath);
    ~ReplacedFile(); // removes the temporary file unless committed
    ReplacedFile(const ReplacedFile&) = delete;
    ReplacedFile& operator=(const ReplacedFile&) = delete;

    const std::string& temporaryPath() const { return temporaryPath_; }
    const std::string& targetPath() const { return targetPath_; }

    // Renames the temporary file onto the target (replacing it). Throws
    // RenderError(output) when that fails.
    void commit();

private:
    std::string targetPath_;
    std::string temporaryPath_;
    int signalSlot_ = -1; // where the signal handler finds the temporary path
    bool committed_ = false;
};

// Installs SIGINT and SIGTERM handlers that remove every uncommitted
// temporary file and then end the process as the signal would have.
void removeTemporariesOnSignals();

// Throws RenderError(output) when `path` cannot be a file this tool writes:
// a directory, or an existing read-only file.
void checkWritableTarget(const std::string& path);

// Whether the two paths name one existing file (however spelt: links,
// "./", another case on Windows).
bool sameFile(const std::string& a, const std::string& b);

// The whole of `bytes` into `path` through a ReplacedFile. Throws RenderError(output).
void writeFileReplacing(const std::string& path, const std::vector<uint8_t>& bytes);

// The whole file. Returns false (and a reason) when it cannot be read.
bool readWholeFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& reason);
