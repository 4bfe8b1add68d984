#include "tools/zelto_isf/program_check.h"

#include <mutex>
#include <regex>
#include <sstream>

#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>

#include "isf/host_parameters.h"
#include "sdk_glsl.h"

namespace zelto::isf_tool {
namespace {

// Numbers the translation gives the user's texts in its "#line" directives.
constexpr int kFragmentSourceNumber = 1;
constexpr int kVertexSourceNumber = 2;

// "ERROR: 1:12: 'x' : undeclared identifier" -> the user's file and line, and the reason.
isf::Error FirstError(const std::string& log, const isf::Document& document, const char* stage) {
    static const std::regex kLine(R"(ERROR: (\d+):(\d+): (.*))");
    std::istringstream lines(log);
    std::string line;
    while (std::getline(lines, line)) {
        std::smatch match;
        if (!std::regex_search(line, match, kLine)) continue;
        const int source = std::stoi(match[1]);
        isf::Error error;
        std::string reason = match[3].str();
        while (!reason.empty() && (reason.back() == ' ' || reason.back() == '\r')) reason.pop_back();
        error.message = "GLSL: " + reason;
        if (source == kFragmentSourceNumber) {
            error.file = document.fileName;
            error.line = std::stoi(match[2]);
        } else if (source == kVertexSourceNumber) {
            error.file = document.vertexFileName;
            error.line = std::stoi(match[2]);
        } else {
            error.file = document.fileName;
            error.message = "GLSL (" + std::string(stage) + ", outside the shader's own text): " + reason;
        }
        return error;
    }
    std::string firstLine = log.substr(0, log.find('\n'));
    if (firstLine.empty()) firstLine = "unknown failure";
    return isf::Error{document.fileName, 0, std::string(stage) + ": " + firstLine};
}

bool Parse(glslang::TShader& shader, const std::string& text) {
    const char* strings[] = {text.c_str()};
    shader.setStrings(strings, 1);
    return shader.parse(GetDefaultResources(), 410, ECoreProfile, false, true, EShMsgDefault);
}

}  // namespace

std::string CheckedFragmentText(const isf::Document& document, const isf::Translation& translation) {
    std::string text(ffglex::glsl::kSdkEffectHeader, ffglex::glsl::kSdkEffectHeaderSize);
    for (const isf::HostParameter& parameter : isf::HostParameters(document)) {
        text += "uniform float " + parameter.name + ";\n";
    }
    return text + translation.fragmentSource;
}

std::string CheckedVertexText(const isf::Translation& translation) {
    return translation.vertexSource.empty()
               ? std::string(ffglex::glsl::kSdkEffectVertex, ffglex::glsl::kSdkEffectVertexSize)
               : translation.vertexSource;
}

bool CheckPrograms(const isf::Document& document, const isf::Translation& translation, isf::Error& error) {
    static std::once_flag initialised;
    std::call_once(initialised, [] { glslang::InitializeProcess(); });

    const std::string vertexText = CheckedVertexText(translation);
    const std::string fragmentText = CheckedFragmentText(document, translation);

    glslang::TShader vertex(EShLangVertex);
    if (!Parse(vertex, vertexText)) {
        error = FirstError(vertex.getInfoLog(), document, "vertex shader");
        return false;
    }
    glslang::TShader fragment(EShLangFragment);
    if (!Parse(fragment, fragmentText)) {
        error = FirstError(fragment.getInfoLog(), document, "fragment shader");
        return false;
    }
    glslang::TProgram program;
    program.addShader(&vertex);
    program.addShader(&fragment);
    if (!program.link(EShMsgDefault)) {
        error = FirstError(program.getInfoLog(), document, "link");
        return false;
    }
    return true;
}

}  // namespace zelto::isf_tool
