// The textures of an ISF shader's audioFFT inputs: one row of R32F texels per FFT buffer
// parameter, as wide as its bins, filtered linearly and clamped to the edge like the other
// images, read as an opaque grey (the magnitude in red, green and blue). Made at GL
// initialisation; a frame copies the bins of the buffers whose bins changed since the last copy
// (glTexSubImage2D, nothing created); released in one place.
#pragma once

#include <cstdint>
#include <vector>

#include "sdk/gl.h"
#include "sdk/params.h"
#include "sdk/texture.h"

namespace zelto {

class IsfFftTextures {
public:
    // One texture per buffer, holding its bins as they are now. `inputIndex` is the ISF input
    // the buffer comes from, as the translation's image bindings name it. False when GL refused
    // the texture.
    bool Add(int inputIndex, const ffglqs::ParamBuffer* buffer);
    // Copies the changed buffers into their textures.
    void Update();
    // The texture of the input's buffer (0 when it has none) and its bin count.
    GLuint Texture(int inputIndex) const;
    int Bins(int inputIndex) const;
    // Deletes the textures (GL current).
    void Release();

private:
    struct Entry {
        int inputIndex = 0;
        const ffglqs::ParamBuffer* buffer = nullptr;
        ffglex::Texture texture;
        std::uint64_t copiedRevision = 0;
    };
    const Entry* Find(int inputIndex) const;

    std::vector<Entry> entries_;
};

}  // namespace zelto
