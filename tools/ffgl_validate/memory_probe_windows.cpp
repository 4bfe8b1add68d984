/*
 * Windows form of ReadByteSafely: ReadProcessMemory on this process fails, rather than faulting,
 * on an unreadable byte.
 */
#include <windows.h>

#include "tools/ffgl_validate/memory_probe.h"

namespace ffgl_validate {

bool ReadByteSafely(const void* address, unsigned char& byte) {
    SIZE_T read = 0;
    return ReadProcessMemory(GetCurrentProcess(), address, &byte, 1, &read) != 0 && read == 1;
}

}  // namespace ffgl_validate
