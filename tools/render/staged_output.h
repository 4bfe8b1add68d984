// An output file written under a temporary name beside it and renamed into place only when it
// is complete, so that a failed render leaves nothing half-written. Special files (/dev/null,
// /dev/full, a pipe) cannot be renamed onto and are written directly.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zelto::tools {

class StagedOutput {
public:
    // Throws InputError when the folder does not exist or the path is a folder.
    explicit StagedOutput(std::string path);
    ~StagedOutput();  // removes the temporary file unless committed
    StagedOutput(StagedOutput&& other) noexcept;
    StagedOutput(const StagedOutput&) = delete;
    StagedOutput& operator=(const StagedOutput&) = delete;
    StagedOutput& operator=(StagedOutput&&) = delete;

    const std::string& Path() const { return path_; }
    const std::string& WritePath() const { return writePath_; }
    void Commit();  // renames into place; throws InputError

private:
    std::string path_;
    std::string writePath_;
    bool committed_ = false;
};

// Writes all of `bytes` to the file, checking every step (a full disk shows at close).
// Throws InputError naming `reportedPath`.
void WriteWholeFile(const std::string& writePath, const std::vector<std::uint8_t>& bytes,
                    const std::string& reportedPath);

}  // namespace zelto::tools
