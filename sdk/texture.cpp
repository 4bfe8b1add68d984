#include "sdk/texture.h"

#include "sdk/gl_objects.h"
#include "sdk/gl_scopes.h"

namespace ffglex {

bool Texture::Create(int width, int height, GLenum internalFormat, GLenum format, GLenum type, const void* pixels) {
    Release();
    if (width <= 0 || height <= 0) return false;
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    if (width > maxSize || height > maxSize) return false;

    // Earlier errors would be taken for ours; a bounded drain, since some contexts keep
    // reporting an error once lost.
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
    }
    name_ = Owned<GLuint, gl::DeleteTexture>(gl::CreateTexture());
    {
        ScopedTexture2D bound(Name());
        glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internalFormat), width, height, 0, format, type, pixels);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    // A refused allocation (out of memory, a format GL does not take) shows only as a GL error.
    if (!Present() || glGetError() != GL_NO_ERROR) {
        Release();
        return false;
    }
    width_ = width;
    height_ = height;
    return true;
}

void Texture::Update(int x, int y, int width, int height, GLenum format, GLenum type, const void* pixels) {
    if (!Present()) return;
    ScopedTexture2D bound(Name());
    glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, width, height, format, type, pixels);
}

void Texture::Release() {
    name_.Free();
    width_ = 0;
    height_ = 0;
}

}  // namespace ffglex
