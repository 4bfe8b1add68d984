#include "tools/zelto_isf/executable_folder.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace zelto::isf_tool {

std::filesystem::path ExecutableFolder() {
    std::error_code code;
#if defined(_WIN32)
    wchar_t buffer[32768];
    const DWORD length = GetModuleFileNameW(nullptr, buffer, static_cast<DWORD>(std::size(buffer)));
    if (length == 0 || length >= std::size(buffer)) return std::filesystem::current_path(code);
    return std::filesystem::path(std::wstring(buffer, length)).parent_path();
#else
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", code);
    return code ? std::filesystem::current_path(code) : self.parent_path();
#endif
}

}  // namespace zelto::isf_tool
