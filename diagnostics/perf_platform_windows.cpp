#include "diagnostics/perf_platform.h"

#include "sdk/windows_headers.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <climits>
#include <utility>

namespace zelto::perf_platform {
namespace {

// SHGetFolderPathW, looked up at run time so the plugin does not link against the shell.
using GetFolderPathFn = HRESULT(WINAPI*)(HWND, int, HANDLE, DWORD, LPWSTR);
constexpr int kCsidlPersonal = 5;       // the user's Documents folder
constexpr DWORD kShgfpTypeCurrent = 0;  // its current, not its default, location
constexpr int kFolderPathChars = 260;

}  // namespace

std::string DocumentsFolder() {
    // The module is never released: the lookup happens once per process.
    HMODULE shell = LoadLibraryA("shell32.dll");
    if (shell == nullptr) return {};
    FARPROC proc = GetProcAddress(shell, "SHGetFolderPathW");
    if (proc == nullptr) return {};
    const auto getFolderPath = reinterpret_cast<GetFolderPathFn>(reinterpret_cast<void*>(proc));

    wchar_t path[kFolderPathChars] = {};
    if (FAILED(getFolderPath(nullptr, kCsidlPersonal, nullptr, kShgfpTypeCurrent, path))) return {};
    path[kFolderPathChars - 1] = L'\0';

    // The size includes the terminator, so an empty path converts to a single byte.
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, path, -1, nullptr, 0, nullptr, nullptr);
    if (bytes <= 1) return {};
    std::string utf8(static_cast<std::size_t>(bytes), '\0');
    if (WideCharToMultiByte(CP_UTF8, 0, path, -1, utf8.data(), bytes, nullptr, nullptr) != bytes)
        return {};
    utf8.resize(static_cast<std::size_t>(bytes - 1));
    return utf8;
}

std::wstring ToWide(std::string_view narrow) {
    if (narrow.empty() || narrow.size() > static_cast<std::size_t>(INT_MAX)) return {};
    const int length = static_cast<int>(narrow.size());
    // Paths from the shell are UTF-8, paths from environment values are in the ANSI code
    // page; a strict UTF-8 attempt first tells them apart.
    const std::pair<UINT, DWORD> attempts[] = {{CP_UTF8, MB_ERR_INVALID_CHARS}, {CP_ACP, 0}};
    for (const auto& [codePage, flags] : attempts) {
        const int wideChars = MultiByteToWideChar(codePage, flags, narrow.data(), length, nullptr, 0);
        if (wideChars <= 0) continue;
        std::wstring wide(static_cast<std::size_t>(wideChars), L'\0');
        if (MultiByteToWideChar(codePage, flags, narrow.data(), length, wide.data(), wideChars) ==
            wideChars)
            return wide;
    }
    return {};
}

bool FileExists(const std::string& path) {
    const std::wstring wide = ToWide(path);
    if (wide.empty()) return false;
    struct _stat64 status {};
    return _wstat64(wide.c_str(), &status) == 0;
}

std::FILE* OpenForAppend(const std::string& path) {
    const std::wstring wide = ToWide(path);
    if (wide.empty()) return nullptr;
    return _wfopen(wide.c_str(), L"ab");
}

bool LocalTime(std::time_t time, std::tm& out) { return localtime_s(&out, &time) == 0; }

}  // namespace zelto::perf_platform
