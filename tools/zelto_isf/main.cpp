// zelto_isf: turns ISF shaders into FFGL plugins without a compiler.
//   zelto_isf SHADER.fs -o NAME.so|NAME.dll [--name NAME] [--id ABCD] [--host-plugin MODULE]
//   zelto_isf FOLDER -o OUT_FOLDER [--format so|dll] [--host-plugin MODULE]
//   --undefined-builtins reference: for comparisons with the reference renderer only (docs/isf.md)
// The output's extension picks the platform; the prebuilt ISF-host module for it is
// Zelto_ISF_Host.so / Zelto_ISF_Host.dll beside this program unless --host-plugin names one.
// One line per shader; exit status 0 when every shader converted, 2 when one was refused,
// 1 for a usage error. --print-glsl shows the translated texts instead.
#include <algorithm>
#include <cctype>
#include <iostream>
#include <map>
#include <vector>

#include <CLI/CLI.hpp>

#include "effects/isf/isf_effect.h"
#include "effects/isf/isf_shader.h"
#include "isf/reader.h"
#include "tools/zelto_isf/conversion.h"
#include "tools/zelto_isf/executable_folder.h"

namespace {

namespace fs = std::filesystem;
using zelto::isf_tool::ConversionRequest;
using zelto::isf_tool::ConversionResult;
using zelto::isf::UndefinedBuiltins;

constexpr int kExitRefused = 2;

#if defined(_WIN32)
constexpr const char* kNativeExtension = "dll";
#else
constexpr const char* kNativeExtension = "so";
#endif

fs::path HostModuleFor(const std::string& extension, const std::string& hostOption) {
    if (!hostOption.empty()) return fs::u8path(hostOption);
    return zelto::isf_tool::ExecutableFolder() / ("Zelto_ISF_Host." + extension);
}

std::string ExtensionOf(const fs::path& path) {
    std::string extension = path.extension().string();
    if (!extension.empty()) extension.erase(0, 1);
    std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return std::tolower(c); });
    return extension;
}

int Refuse(const std::string& file, const std::string& reason) {
    std::cerr << "refused    " << file << ": " << reason << "\n";
    return kExitRefused;
}

int ConvertOne(const fs::path& shader, const fs::path& output, const std::string& name, const std::string& id,
               const std::string& hostOption, UndefinedBuiltins undefinedBuiltins) {
    const std::string extension = ExtensionOf(output);
    if (extension != "so" && extension != "dll") {
        return Refuse(shader.filename().string(), "the output must end in .so (Linux) or .dll (Windows)");
    }
    ConversionRequest request{shader, output, HostModuleFor(extension, hostOption), name, id, undefinedBuiltins};
    const ConversionResult result = zelto::isf_tool::Convert(request);
    (result.converted ? std::cout : std::cerr) << zelto::isf_tool::SummaryLine(request, result) << "\n";
    return result.converted ? 0 : kExitRefused;
}

int ConvertFolder(const fs::path& folder, const fs::path& outputFolder, const std::string& format,
                  const std::string& hostOption, UndefinedBuiltins undefinedBuiltins) {
    std::vector<fs::path> shaders;
    std::error_code code;
    for (const auto& entry : fs::directory_iterator(folder, code)) {
        if (entry.is_regular_file() && ExtensionOf(entry.path()) == "fs") shaders.push_back(entry.path());
    }
    if (code) return Refuse(folder.string(), "the folder cannot be read (" + code.message() + ")");
    std::sort(shaders.begin(), shaders.end());
    fs::create_directories(outputFolder, code);
    if (code) return Refuse(outputFolder.string(), "the output folder cannot be made (" + code.message() + ")");
    const fs::path hostModule = HostModuleFor(format, hostOption);
    int converted = 0;
    int refused = 0;
    std::map<std::string, std::string> idOwners;
    for (const fs::path& shader : shaders) {
        fs::path output = outputFolder / shader.filename();
        output.replace_extension("." + format);
        ConversionRequest request{shader, output, hostModule, {}, {}, undefinedBuiltins};
        const ConversionResult result = zelto::isf_tool::Convert(request);
        std::cout << zelto::isf_tool::SummaryLine(request, result) << "\n";
        if (!result.converted) {
            ++refused;
            continue;
        }
        ++converted;
        const auto [owner, unique] = idOwners.emplace(result.pluginId, shader.filename().string());
        if (!unique) {
            std::cout << "warning    " << shader.filename().string() << ": ID " << result.pluginId
                      << " is also the ID of " << owner->second << "; convert one of them again with --id\n";
        }
    }
    std::cout << converted << " converted, " << refused << " refused\n";
    return refused == 0 ? 0 : kExitRefused;
}

// For a shader's author: the texts the plugin compiles, with the user's lines marked by #line.
int PrintGlsl(const fs::path& shader, UndefinedBuiltins undefinedBuiltins) {
    zelto::isf::Error error;
    auto bundle = zelto::isf::ReadShaderFiles(shader, error);
    if (bundle) bundle->undefinedBuiltins = undefinedBuiltins;
    const auto compiled = bundle ? zelto::IsfShader::FromBundle(*bundle, error) : nullptr;
    if (!compiled) return Refuse(error.file, error.message);
    const zelto::IsfProgramTexts texts = zelto::IsfEffect(compiled).ComposedTexts();
    std::cout << "// ---- vertex\n" << texts.vertex << "\n// ---- main program fragment\n" << texts.mainFragment;
    if (compiled->document.passes.size() > 1) std::cout << "\n// ---- pass program fragment\n" << texts.passFragment;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"zelto_isf: turns ISF shaders into FFGL plugins"};
    std::string input;
    std::string output;
    std::string name;
    std::string id;
    std::string format = kNativeExtension;
    std::string hostOption;
    app.add_option("input", input, "an ISF shader (.fs) or a folder of them")->required();
    app.add_option("-o,--output", output, "the plugin (NAME.so or NAME.dll), or a folder for a folder")->required();
    app.add_option("--name", name, "plugin name (1-16 characters; default: from the file name)");
    app.add_option("--id", id, "4-character plugin ID (default: from the file name)");
    app.add_option("--format", format, "for a folder: so or dll (default: this platform's)")
        ->check(CLI::IsMember({"so", "dll"}));
    app.add_option("--host-plugin", hostOption, "the prebuilt ISF-host module to copy");
    bool printGlsl = false;
    app.add_flag("--print-glsl", printGlsl, "print the translated vertex and fragment texts, write nothing");
    std::string undefined = "pinned";
    app.add_option("--undefined-builtins", undefined,
                   "what built-ins give where GLSL leaves the result undefined: pinned (one result on every "
                   "driver, default), or reference (as the reference renderer gives it, for comparisons only)")
        ->check(CLI::IsMember({"pinned", "reference"}));
    // Paths may begin with "/" (Wine, MSYS): they are never Windows-style options here.
    app.allow_windows_style_options(false);
    CLI11_PARSE(app, argc, argv);

    const fs::path inputPath = fs::u8path(input);
    const UndefinedBuiltins undefinedBuiltins =
        undefined == "reference" ? UndefinedBuiltins::AsReference : UndefinedBuiltins::Pinned;
    if (printGlsl) return PrintGlsl(inputPath, undefinedBuiltins);
    std::error_code code;
    if (fs::is_directory(inputPath, code)) {
        if (!name.empty() || !id.empty()) return Refuse(input, "--name and --id apply to a single shader only");
        return ConvertFolder(inputPath, fs::u8path(output), format, hostOption, undefinedBuiltins);
    }
    return ConvertOne(inputPath, fs::u8path(output), name, id, hostOption, undefinedBuiltins);
}
