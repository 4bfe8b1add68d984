#include <unistd.h>

#include "tools/ffgl_validate/memory_probe.h"

namespace ffgl_validate {

bool ReadByteSafely(const void* address, unsigned char& byte) {
    // The kernel copies from the address on write() and answers EFAULT where it cannot read.
    int ends[2];
    if (pipe(ends) != 0) return false;
    const bool copied = write(ends[1], address, 1) == 1 && read(ends[0], &byte, 1) == 1;
    close(ends[0]);
    close(ends[1]);
    return copied;
}

}  // namespace ffgl_validate
