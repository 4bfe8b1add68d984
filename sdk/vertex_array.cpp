/*
 * Creates the vertex array; assigning a new Owned name deletes any array held before.
 */
#include "sdk/vertex_array.h"

namespace ffglex {

bool VertexArray::Create() {
    name_ = Owned<GLuint, gl::DeleteVertexArray>(gl::CreateVertexArray());
    return Present();
}

}  // namespace ffglex
