#include "sdk/platform.h"

#include "sdk/windows_headers.h"

namespace ffglex::platform {

// Hosts on Windows render through WGL; the context handle is unique per live context.
void* CurrentGlContext() { return wglGetCurrentContext(); }

void WriteDebuggerOutput(const char* message) {
    if (message != nullptr) OutputDebugStringA(message);
}

std::string OwnModulePath() {
    HMODULE module = nullptr;
    const DWORD flags = GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT;
    if (!GetModuleHandleExW(flags, reinterpret_cast<LPCWSTR>(&OwnModulePath), &module)) return {};
    std::wstring wide(32768, L'\0');  // the longest path Windows allows
    const DWORD length = GetModuleFileNameW(module, wide.data(), static_cast<DWORD>(wide.size()));
    if (length == 0 || length >= wide.size()) return {};
    const int bytes =
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(length), nullptr, 0, nullptr, nullptr);
    std::string path(static_cast<std::size_t>(bytes > 0 ? bytes : 0), '\0');
    if (bytes > 0)
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(length), path.data(), bytes, nullptr, nullptr);
    return path;
}

}  // namespace ffglex::platform
