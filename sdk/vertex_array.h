// A vertex array object. Move-only; Release() deletes it (the destructor makes no GL call),
// and so does a move-assignment onto one that holds an array.
#pragma once

#include "sdk/gl.h"

namespace ffglex {

class VertexArray {
public:
    VertexArray() = default;
    VertexArray(VertexArray&& other) noexcept;
    VertexArray& operator=(VertexArray&& other) noexcept;
    VertexArray(const VertexArray&) = delete;
    VertexArray& operator=(const VertexArray&) = delete;
    ~VertexArray() = default;

    // Creates the array, releasing what it held first; false when GL gave none.
    bool Create();
    void Release();
    bool Present() const { return name_ != 0; }
    GLuint Name() const { return name_; }

private:
    GLuint name_ = 0;
};

// Binds a vertex array for a scope and binds array 0 again at its end.
class ScopedVertexArray {
public:
    explicit ScopedVertexArray(const VertexArray& array) { glBindVertexArray(array.Name()); }
    ~ScopedVertexArray() { glBindVertexArray(0); }
    ScopedVertexArray(const ScopedVertexArray&) = delete;
    ScopedVertexArray& operator=(const ScopedVertexArray&) = delete;
};

}  // namespace ffglex
