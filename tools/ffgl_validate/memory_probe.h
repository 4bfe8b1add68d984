// Reading one byte of the plugin's memory that may not be readable (just past a fixed-size
// text field), without the fault a plain read would cause.
#pragma once

namespace ffgl_validate {

// False when the byte cannot be read.
bool ReadByteSafely(const void* address, unsigned char& byte);

}  // namespace ffgl_validate
