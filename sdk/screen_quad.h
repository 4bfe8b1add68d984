// Two triangles over clip space: attribute 0 the position (vec4), attribute 1 the uv (vec2,
// 0..1 across the quad). Vertex arrays are per context, so every instance owns its quad.
#pragma once

#include "sdk/gl.h"
#include "sdk/vertex_array.h"

namespace ffglex {

class ScreenQuad {
public:
    ScreenQuad() = default;
    ScreenQuad(const ScreenQuad&) = delete;
    ScreenQuad& operator=(const ScreenQuad&) = delete;

    bool Create();
    void Release();
    bool Present() const { return vertexArray_.Present(); }
    // Draws with whatever program is bound; leaves vertex array 0 bound.
    void Draw() const;

private:
    VertexArray vertexArray_;
    GLuint vertexBuffer_ = 0;
};

}  // namespace ffglex
