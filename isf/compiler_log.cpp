/*
 * Rewrites a compiler log line by line. The first source:line position on each kept line is mapped
 * onto the .fs, the .vs or the translation's own numbering, and the rename prefix is stripped
 * everywhere. Kept lines are rejoined with single line breaks, so a trailing line break is
 * dropped.
 */
#include "isf/compiler_log.h"

#include <regex>

#include "isf/translate.h"

namespace zelto::isf {

std::string InAuthorsTerms(std::string_view log, const Document& document) {
    // Group 1 is the source number. Group 2 is the line of the "S:L" form, with an optional
    // "(column)" after it, and group 3 is the line of the "S(L)" form; in "ERROR: 1:12:" the match
    // is "1:12".
    static const std::regex kPosition(R"(\b(\d+)(?::(\d+)(?:\(\d+\))?|\((\d+)\)))");
    const std::string text(log);
    std::string out;
    bool vertexStage = false;
    std::size_t lineStart = 0;
    while (lineStart < text.size()) {
        std::size_t lineEnd = text.find('\n', lineStart);
        if (lineEnd == std::string::npos) lineEnd = text.size();
        std::string line = text.substr(lineStart, lineEnd - lineStart);
        lineStart = lineEnd + 1;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        // The stage carries over to following lines until the other stage's marker appears.
        if (line.find("Vertex Shader error") != std::string::npos) vertexStage = true;
        if (line.find("Fragment Shader error") != std::string::npos) vertexStage = false;
        if (line.empty() || line.find("warning") != std::string::npos || line.find("WARNING") != std::string::npos)
            continue;
        std::smatch match;
        if (std::regex_search(line, match, kPosition)) {
            int source = std::stoi(match[1]);
            int number = std::stoi(match[2].matched ? match[2].str() : match[3].str());
            if (source == 0 && number < kTranslationLine)
                source = vertexStage && !document.vertexFileName.empty() ? kVertexSourceNumber : kFragmentSourceNumber;
            std::string file = "translation";
            if (source == kFragmentSourceNumber) file = document.fileName;
            if (source == kVertexSourceNumber && !document.vertexFileName.empty()) file = document.vertexFileName;
            // Renumbers so that the translation's line kTranslationLine reads as translation:1.
            if (file == "translation" && number >= kTranslationLine) number -= kTranslationLine - 1;
            line.replace(static_cast<std::size_t>(match.position(0)), static_cast<std::size_t>(match.length(0)),
                         file + ":" + std::to_string(number));
        }
        for (std::size_t at = line.find(kRenamedPrefix); at != std::string::npos; at = line.find(kRenamedPrefix, at))
            line.erase(at, std::string_view(kRenamedPrefix).size());
        if (!out.empty()) out += '\n';
        out += line;
    }
    return out;
}

}  // namespace zelto::isf
