#include "tools/zelto_isf/conversion.h"

#include <chrono>

#include "effects/isf/isf_shader.h"
#include "isf/payload.h"
#include "isf/plugin_identity.h"
#include "isf/reader.h"
#include "tools/zelto_isf/program_check.h"

namespace zelto::isf_tool {
namespace {

bool Identity(const ConversionRequest& request, ConversionResult& result) {
    const std::string fileName = request.shaderPath.filename().string();
    result.pluginName = request.nameOverride.empty() ? isf::PluginNameFromFileName(fileName) : request.nameOverride;
    result.pluginId = request.idOverride.empty() ? isf::PluginIdFromFileName(fileName) : request.idOverride;
    if (!isf::IsValidPluginName(result.pluginName)) {
        result.error = {fileName, 0, "--name must be 1 to 16 printable ASCII characters"};
        return false;
    }
    if (!isf::IsValidPluginId(result.pluginId)) {
        result.error = {fileName, 0, "--id must be exactly 4 printable ASCII characters"};
        return false;
    }
    return true;
}

bool ConvertSteps(const ConversionRequest& request, ConversionResult& result) {
    if (!Identity(request, result)) return false;
    auto bundle = isf::ReadShaderFiles(request.shaderPath, result.error);
    if (!bundle) return false;
    bundle->undefinedBuiltins = request.undefinedBuiltins;
    // What the plugin makes of its payload by its first instance, then its programs' check.
    const auto shader = IsfShader::FromBundle(*bundle, result.error);
    if (!shader || !CheckPrograms(shader, result.error)) return false;
    result.kind = shader->document.kind;
    result.parameterCount = shader->parameters.size();
    result.passCount = shader->document.passes.size();
    isf::Payload payload{result.pluginName, result.pluginId, *bundle};
    if (isf::WritePluginWithPayload(request.hostModulePath, payload, request.outputPath, result.error)) return true;
    // The summary line names the shader it is about, whatever failed (the message names the
    // host module or the output).
    result.error.file = request.shaderPath.filename().string();
    result.error.line = 0;
    return false;
}

}  // namespace

ConversionResult Convert(const ConversionRequest& request) {
    const auto start = std::chrono::steady_clock::now();
    ConversionResult result;
    result.converted = ConvertSteps(request, result);
    result.milliseconds =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    return result;
}

std::string SummaryLine(const ConversionRequest& request, const ConversionResult& result) {
    if (!result.converted) return "refused    " + result.error.OneLine();
    const auto plural = [](std::size_t count, const char* one, const char* many) {
        return std::to_string(count) + " " + (count == 1 ? one : many);
    };
    return "converted  " + request.shaderPath.filename().string() + " -> " + request.outputPath.filename().string() +
           " (" + isf::ShaderKindName(result.kind) + " \"" + result.pluginName + "\", ID " + result.pluginId + ", " +
           plural(result.parameterCount, "parameter", "parameters") + ", " + plural(result.passCount, "pass", "passes") + ", " +
           std::to_string(static_cast<long>(result.milliseconds + 0.5)) + " ms)";
}

}  // namespace zelto::isf_tool
