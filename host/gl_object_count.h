// Live GL objects of each kind among the names 1..maxName, found with glIs*. A leak check
// compares the counts before instantiation and after release. Texture, buffer and vertex-array
// names count only once they have been bound (glGen* alone creates no object).
#pragma once

#include <cstdint>
#include <string>

namespace zelto::host {

struct GlObjectCount {
    int textures = 0;
    int buffers = 0;
    int framebuffers = 0;
    int renderbuffers = 0;
    int vertexArrays = 0;
    int programs = 0;
    int shaders = 0;
    int samplers = 0;
    int queries = 0;

    bool operator==(const GlObjectCount& other) const;
    bool operator!=(const GlObjectCount& other) const { return !(*this == other); }
    std::string ToString() const;  // "textures 3, buffers 1, ..."
};

GlObjectCount CountGlObjects(std::uint32_t maxName = 4096);

}  // namespace zelto::host
