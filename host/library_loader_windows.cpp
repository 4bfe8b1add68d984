#include "host/library_loader.h"

#include "sdk/windows_headers.h"

namespace zelto::host::loader {
namespace {

// "error 126: The specified module could not be found." A host sees the same codes: 126 for
// a missing file or a missing dependency (such as a runtime DLL), 193 for a wrong architecture.
std::string LastErrorText() {
    const DWORD code = GetLastError();
    char text[512] = {0};
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, code, 0, text, sizeof text, nullptr);
    std::string message = "error " + std::to_string(code);
    if (length > 0) {
        std::string reason(text, length);
        while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r')) reason.pop_back();
        message += ": " + reason;
    }
    return message;
}

}  // namespace

void* Open(const std::string& path, std::string& error) {
    // No "cannot find a DLL" dialog box: a failure is an answer, as in a host.
    const UINT previousMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    HMODULE library = LoadLibraryA(path.c_str());
    if (library == nullptr) error = LastErrorText();
    SetErrorMode(previousMode);
    return reinterpret_cast<void*>(library);
}

void* Find(void* library, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

void Close(void* library) { FreeLibrary(static_cast<HMODULE>(library)); }

}  // namespace zelto::host::loader
