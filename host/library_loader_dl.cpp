/*
 * Implements the loader functions with POSIX dlopen, dlsym and dlclose.
 */
#include "host/library_loader.h"

#include <dlfcn.h>

namespace zelto::host::loader {

void* Open(const std::string& path, std::string& error) {
    // Clearing any stale error first makes the later dlerror report this dlopen's reason.
    dlerror();
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* reason = dlerror();
        error = reason != nullptr ? reason : "unknown error";
    }
    return library;
}

void* Find(void* library, const char* name) { return dlsym(library, name); }

void Close(void* library) { dlclose(library); }

}  // namespace zelto::host::loader
