// zelto_render --isf: the shader packed into a temporary copy of the ISF host plugin, exactly as
// zelto_isf packs it, and loaded like any plugin, so a preview runs the code a converted plugin
// runs. The folder holding the copy is removed when the object goes.
#pragma once

#include <filesystem>
#include <string>

namespace zelto::tools {

class TemporaryIsfPlugin {
public:
    // Reads and translates the shader first, so a shader that cannot work is reported as
    // InputError with its file, line and reason; HostError when the host module is missing or
    // the copy cannot be written.
    TemporaryIsfPlugin(const std::filesystem::path& shaderPath, const std::filesystem::path& hostModulePath);
    ~TemporaryIsfPlugin();
    TemporaryIsfPlugin(const TemporaryIsfPlugin&) = delete;
    TemporaryIsfPlugin& operator=(const TemporaryIsfPlugin&) = delete;

    std::string Path() const { return path_.string(); }

private:
    std::filesystem::path folder_;
    std::filesystem::path path_;
};

// Zelto_ISF_Host.so beside the running executable.
std::filesystem::path DefaultIsfHostModule();

}  // namespace zelto::tools
