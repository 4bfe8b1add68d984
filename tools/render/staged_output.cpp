#include "tools/render/staged_output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <utility>

#include "tools/render/render_error.h"

namespace zelto::tools {
namespace fs = std::filesystem;

StagedOutput::StagedOutput(std::string path) : path_(std::move(path)) {
    const fs::path file(path_);
    const fs::path folder = file.parent_path();
    std::error_code error;
    if (!folder.empty() && !fs::is_directory(folder, error)) {
        throw InputError(path_, "the folder '" + folder.string() + "' does not exist");
    }
    const fs::file_status status = fs::status(file, error);
    if (fs::is_directory(status)) throw InputError(path_, "is a folder, not a file");
    const bool special = fs::exists(status) && !fs::is_regular_file(status);
    writePath_ = special ? path_ : path_ + ".part";
    if (special) committed_ = true;  // nothing to rename or remove
}

StagedOutput::StagedOutput(StagedOutput&& other) noexcept
    : path_(std::move(other.path_)), writePath_(std::move(other.writePath_)),
      committed_(std::exchange(other.committed_, true)) {}

StagedOutput::~StagedOutput() {
    if (committed_) return;
    std::error_code ignored;
    fs::remove(writePath_, ignored);
}

void StagedOutput::Commit() {
    if (committed_) return;
    std::error_code error;
    fs::rename(writePath_, path_, error);
    if (error) throw InputError(path_, "cannot rename the finished file into place (" + error.message() + ")");
    committed_ = true;
}

void WriteWholeFile(const std::string& writePath, const std::vector<std::uint8_t>& bytes,
                    const std::string& reportedPath) {
    std::FILE* file = std::fopen(writePath.c_str(), "wb");
    if (file == nullptr) throw InputError(reportedPath, std::strerror(errno));
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() && std::fflush(file) == 0;
    const int writeErrno = errno;
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) throw InputError(reportedPath, std::strerror(written ? errno : writeErrno));
}

}  // namespace zelto::tools
