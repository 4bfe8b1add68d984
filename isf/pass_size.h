// WIDTH/HEIGHT expressions of the passes, compiled once per document and evaluated whenever the
// render size or an input they use changes. "$WIDTH", "$HEIGHT" and the names of the shader's
// bool/long/float/event inputs, bare or as "$name", may appear; floor, ceil, round, min, max, pow, abs, sqrt and the
// usual operators are available. Evaluate allocates nothing.
#pragma once

#include <memory>
#include <vector>

#include "isf/document.h"
#include "isf/error.h"

namespace zelto::isf {

struct PassSize {
    int width = 0;
    int height = 0;
};

class PassSizer {
public:
    PassSizer();
    ~PassSizer();
    PassSizer(PassSizer&&) noexcept;
    PassSizer& operator=(PassSizer&&) noexcept;

    // Compiles every pass's expressions; false (and the reason) for an expression that does not
    // parse or names something unknown.
    bool Compile(const Document& document, Error& error);

    // The pass's target size in pixels for this render size. inputValues holds one value per
    // document input, in order (float: its value; long: its VALUE; bool/event: 0 or 1; other
    // types are ignored). A missing expression gives the render size; the result is rounded
    // down and kept within 1..16384; a non-finite result gives the render size.
    PassSize Evaluate(int passIndex, int renderWidth, int renderHeight,
                      const std::vector<double>& inputValues) const;

    // True when a pass's size depends on an input (so a parameter change may resize it).
    bool DependsOnInputs() const;

private:
    struct Compiled;
    std::unique_ptr<Compiled> compiled_;
};

}  // namespace zelto::isf
