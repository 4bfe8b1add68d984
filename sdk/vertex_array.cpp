#include "sdk/vertex_array.h"

#include <utility>

#include "sdk/gl_objects.h"

namespace ffglex {

VertexArray::VertexArray(VertexArray&& other) noexcept : name_(std::exchange(other.name_, 0)) {}

VertexArray& VertexArray::operator=(VertexArray&& other) noexcept {
    if (this != &other) {
        Release();
        name_ = std::exchange(other.name_, 0);
    }
    return *this;
}

bool VertexArray::Create() {
    Release();
    name_ = gl::CreateVertexArray();
    return name_ != 0;
}

void VertexArray::Release() {
    if (name_ != 0) glDeleteVertexArrays(1, &name_);
    name_ = 0;
}

}  // namespace ffglex
