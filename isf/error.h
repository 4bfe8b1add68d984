// What went wrong while reading, translating or packing an ISF shader: the file it concerns, the
// line in that file when one is known, and the reason. OneLine() is the text the tool prints.
#pragma once

#include <string>

namespace zelto::isf {

struct Error {
    std::string file;     // the file name as the user knows it (e.g. "Bright.fs")
    int line = 0;         // 1-based line in that file; 0 when the error concerns no line
    std::string message;  // the reason, one line, no trailing full stop

    // "Bright.fs:12: reason" or "Bright.fs: reason".
    std::string OneLine() const;
};

}  // namespace zelto::isf
