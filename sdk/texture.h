// A 2D texture with one owner (an effect's stand-in picture, image or row of data, a render
// target's colour): linear filtering, clamp-to-edge. Move-only; Release() deletes it (the
// destructor makes no GL call), and so does a move-assignment onto a texture that holds one.
#pragma once

#include "sdk/gl.h"
#include "sdk/gl_name.h"
#include "sdk/gl_objects.h"

namespace ffglex {

class Texture {
public:
    // Creates the texture at width x height in `internalFormat`, its texels from `pixels`
    // (`format`, `type`; the bottom row first), undefined when null. Releases what it held
    // first. On a size GL does not take or a GL error nothing stays allocated and the answer
    // is false. Like every bind scope, it leaves texture 0 bound, as the host hands it over.
    bool Create(int width, int height, GLenum internalFormat, GLenum format, GLenum type, const void* pixels);
    // Replaces the texels of a region (the bottom row first); texture 0 bound after.
    void Update(int x, int y, int width, int height, GLenum format, GLenum type, const void* pixels);
    void Release();

    bool Present() const { return name_.Get() != 0; }
    GLuint Name() const { return name_.Get(); }
    int Width() const { return width_; }
    int Height() const { return height_; }

private:
    Owned<GLuint, gl::DeleteTexture> name_;
    Handed<int> width_;
    Handed<int> height_;
};

}  // namespace ffglex
