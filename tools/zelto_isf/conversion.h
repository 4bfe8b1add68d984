// Converting one ISF shader into a plugin file: read, parse, translate, check the programs,
// then copy the ISF-host module with the shader appended. Nothing is written unless every step
// before succeeds.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "isf/document.h"
#include "isf/error.h"

namespace zelto::isf_tool {

struct ConversionRequest {
    std::filesystem::path shaderPath;
    std::filesystem::path outputPath;
    std::filesystem::path hostModulePath;
    std::string nameOverride;  // empty: derived from the file name
    std::string idOverride;    // empty: derived from the file name
    // AsReference only for comparing with the reference renderer (see tools/isf_compare).
    isf::UndefinedBuiltins undefinedBuiltins = isf::UndefinedBuiltins::Pinned;
};

struct ConversionResult {
    bool converted = false;
    isf::Error error;  // when not converted
    isf::ShaderKind kind = isf::ShaderKind::Filter;
    std::string pluginName;
    std::string pluginId;
    std::size_t parameterCount = 0;
    std::size_t passCount = 0;
    double milliseconds = 0.0;
};

ConversionResult Convert(const ConversionRequest& request);

// "converted  Bright.fs -> Bright.so (filter "Bright", ID ABCD, 3 parameters, 1 pass, 4 ms)" or
// "refused    Bright.fs:12: reason".
std::string SummaryLine(const ConversionRequest& request, const ConversionResult& result);

}  // namespace zelto::isf_tool
