#include "tools/zelto_isf/program_check.h"

#include <mutex>
#include <regex>
#include <sstream>
#include <string_view>

#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>

namespace zelto::isf_tool {
namespace {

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
        // The author knows their names as they wrote them.
        for (std::size_t at = reason.find(isf::kRenamedPrefix); at != std::string::npos;
             at = reason.find(isf::kRenamedPrefix, at))
            reason.erase(at, std::string_view(isf::kRenamedPrefix).size());
        error.message = "GLSL: " + reason;
        if (source == isf::kFragmentSourceNumber) {
            error.file = document.fileName;
            error.line = std::stoi(match[2]);
        } else if (source == isf::kVertexSourceNumber) {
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

bool CheckProgram(const isf::Document& document, const std::string& vertexText, const std::string& fragmentText,
                  const char* program, isf::Error& error) {
    glslang::TShader vertex(EShLangVertex);
    if (!Parse(vertex, vertexText)) {
        error = FirstError(vertex.getInfoLog(), document, program);
        return false;
    }
    glslang::TShader fragment(EShLangFragment);
    if (!Parse(fragment, fragmentText)) {
        error = FirstError(fragment.getInfoLog(), document, program);
        return false;
    }
    glslang::TProgram linked;
    linked.addShader(&vertex);
    linked.addShader(&fragment);
    if (!linked.link(EShMsgDefault)) {
        error = FirstError(linked.getInfoLog(), document, program);
        return false;
    }
    return true;
}

}  // namespace

bool CheckPrograms(const std::shared_ptr<const IsfShader>& shader, isf::Error& error) {
    static std::once_flag initialised;
    std::call_once(initialised, [] { glslang::InitializeProcess(); });
    const isf::Document& document = shader->document;
    const IsfEffect effect(shader);
    const std::string taken = effect.InputNamedLikeAControl();
    if (!taken.empty()) {
        error = {document.fileName, 0,
                 "input \"" + taken + "\" has the name of one of the framework's controls: rename it in the shader"};
        return false;
    }
    const IsfProgramTexts texts = effect.ComposedTexts();
    if (!CheckProgram(document, texts.vertex, texts.mainFragment, "main program", error)) return false;
    return document.passes.size() < 2 ||
           CheckProgram(document, texts.vertex, texts.passFragment, "pass program", error);
}

}  // namespace zelto::isf_tool
