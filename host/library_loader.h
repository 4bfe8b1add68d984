// The platform's dynamic loader, as the plugin library needs it: dlopen on Linux, LoadLibrary
// on Windows. One implementation per platform (library_loader_<platform>.cpp).
#pragma once

#include <string>

namespace zelto::host::loader {

// Loads the file with every symbol resolved now. Null on failure, with the loader's reason
// in `error`.
void* Open(const std::string& path, std::string& error);
void* Find(void* library, const char* name);  // null when the library does not export it
void Close(void* library);

}  // namespace zelto::host::loader
