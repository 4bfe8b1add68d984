#include "isf/error.h"

namespace zelto::isf {

std::string Error::OneLine() const {
    std::string text = file.empty() ? std::string("(unnamed)") : file;
    if (line > 0) text += ":" + std::to_string(line);
    text += ": ";
    text += message;
    // A reason must stay on one line even when it quotes the user's text.
    for (char& c : text) {
        if (c == '\n' || c == '\r') c = ' ';
    }
    return text;
}

}  // namespace zelto::isf
