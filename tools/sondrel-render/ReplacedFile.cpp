#include "tools/sondrel-render/ReplacedFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#ifdef _WIN32
#include <process.h>
#define currentProcessId _getpid
#else
#include <unistd.h>
#define currentProcessId getpid
#endif

#include "tools/sondrel-render/RenderError.h"

ReplacedFile::ReplacedFile(std::string targetPath)
    : targetPath_(std::move(targetPath)),
      temporaryPath_(targetPath_ + ".part" + std::to_string(long(currentProcessId()))) {}

ReplacedFile::~ReplacedFile() {
    if (!committed_)
        std::remove(temporaryPath_.c_str());
}

void ReplacedFile::commit() {
    std::error_code error;
    std::filesystem::rename(std::filesystem::path(temporaryPath_), std::filesystem::path(targetPath_), error);
    if (error)
        throw RenderError(ExitCode::output, "cannot write " + targetPath_ + ": " + error.message());
    committed_ = true;
}

void writeFileReplacing(const std::string& path, const std::vector<uint8_t>& bytes) {
    ReplacedFile file(path);
    std::FILE* out = std::fopen(file.temporaryPath().c_str(), "wb");
    if (out == nullptr)
        throw RenderError(ExitCode::output, "cannot write " + path + ": " + std::strerror(errno));
    bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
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
    bool failed = std::ferror(in) != 0;
    std::fclose(in);
    if (failed) {
        reason = "read error";
        return false;
    }
    return true;
}
