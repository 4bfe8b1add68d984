#include "sdk/render_target.h"

#include "sdk/gl_scopes.h"

namespace ffglex {

bool RenderTarget::Create(int width, int height, GLenum internalFormat) {
    Release();
    const GLenum dataType = internalFormat == GL_RGBA8 ? GL_UNSIGNED_BYTE : GL_FLOAT;
    // A refused allocation (size, out of memory) shows as a GL error, not always as an
    // incomplete framebuffer: the texture reports it.
    const bool made = colour_.Create(width, height, internalFormat, GL_RGBA, dataType, nullptr) &&
                      framebuffer_.Create({colour_.Name()});
    if (made)
        internalFormat_ = internalFormat;
    else
        Release();
    return made;
}

void RenderTarget::Release() {
    framebuffer_.Release();
    colour_.Release();
    internalFormat_ = 0;
}

void RenderTarget::Clear() const {
    if (!Present()) return;
    ScopedFramebuffer bound(Framebuffer());
    ScopedViewport viewport(0, 0, Width(), Height());
    GLfloat savedClear[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, savedClear);
    glClearColor(0.f, 0.f, 0.f, 0.f);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(savedClear[0], savedClear[1], savedClear[2], savedClear[3]);
}

}  // namespace ffglex
