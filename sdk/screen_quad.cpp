#include "sdk/screen_quad.h"

#include <cstddef>

#include "sdk/gl_objects.h"

namespace ffglex {
namespace {
struct QuadVertex {
    float position[4];
    float uv[2];
};
// Two triangles that share the diagonal from the bottom-right to the top-left corner, as a
// strip of the corners bottom-left, bottom-right, top-left, top-right draws them: a vertex
// shader that moves one corner (ISF's corner pinning) sees the quad split as ISF hosts split it.
constexpr QuadVertex kQuad[6] = {
    {{-1.f, -1.f, 0.f, 1.f}, {0.f, 0.f}}, {{1.f, -1.f, 0.f, 1.f}, {1.f, 0.f}},
    {{-1.f, 1.f, 0.f, 1.f}, {0.f, 1.f}},  {{1.f, -1.f, 0.f, 1.f}, {1.f, 0.f}},
    {{1.f, 1.f, 0.f, 1.f}, {1.f, 1.f}},   {{-1.f, 1.f, 0.f, 1.f}, {0.f, 1.f}},
};
}  // namespace

bool ScreenQuad::Create() {
    Release();
    vertexBuffer_ = gl::CreateBuffer();
    if (!vertexArray_.Create() || vertexBuffer_ == 0) {
        Release();
        return false;
    }
    glBindVertexArray(vertexArray_.Name());
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
    glBufferData(GL_ARRAY_BUFFER, sizeof kQuad, kQuad, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, sizeof(QuadVertex),
                          reinterpret_cast<const void*>(offsetof(QuadVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(QuadVertex),
                          reinterpret_cast<const void*>(offsetof(QuadVertex, uv)));
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return true;
}

void ScreenQuad::Release() {
    if (vertexBuffer_ != 0) glDeleteBuffers(1, &vertexBuffer_);
    vertexArray_.Release();
    vertexBuffer_ = 0;
}

void ScreenQuad::Draw() const {
    if (!vertexArray_.Present()) return;
    ScopedVertexArray bound(vertexArray_);
    glDrawArrays(GL_TRIANGLES, 0, 6);
}

}  // namespace ffglex
