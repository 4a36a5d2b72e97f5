#pragma once
// Writes a file under a temporary name beside its target and renames it over
// the target only on commit(), so a failed run never leaves a half-written
// file behind: the destructor removes an uncommitted temporary file.

#include <cstdint>
#include <string>
#include <vector>

class ReplacedFile {
public:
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
    bool committed_ = false;
};

// The whole of `bytes` into `path` through a ReplacedFile. Throws RenderError(output).
void writeFileReplacing(const std::string& path, const std::vector<uint8_t>& bytes);

// The whole file. Returns false (and a reason) when it cannot be read.
bool readWholeFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& reason);
