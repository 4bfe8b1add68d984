// A vertex array object. Move-only; Release() deletes it (the destructor makes no GL call),
// and so does a move-assignment onto one that holds an array.
#pragma once

#include "sdk/gl.h"
#include "sdk/gl_name.h"
#include "sdk/gl_objects.h"

namespace ffglex {

class VertexArray {
public:
    // Creates the array, releasing what it held first; false when GL gave none.
    bool Create();
    void Release() { name_.Free(); }
    bool Present() const { return name_.Get() != 0; }
    GLuint Name() const { return name_.Get(); }

private:
    Owned<GLuint, gl::DeleteVertexArray> name_;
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
