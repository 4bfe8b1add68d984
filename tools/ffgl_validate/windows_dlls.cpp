#include "tools/ffgl_validate/windows_dlls.h"

#include <algorithm>
#include <cctype>
#include <regex>

namespace ffgl_validate {
namespace {

// DLLs every Windows installation (Windows 7 and later) has in System32. msvcrt.dll is the
// system's own C runtime, unlike the versioned Visual C++ runtimes below.
constexpr const char* kWindowsDlls[] = {
    "advapi32.dll", "avrt.dll", "bcrypt.dll", "cfgmgr32.dll", "comctl32.dll", "comdlg32.dll", "crypt32.dll",
    "d2d1.dll", "d3d10.dll", "d3d10_1.dll", "d3d11.dll", "d3d12.dll", "d3d9.dll", "d3dcompiler_47.dll",
    "dbghelp.dll", "dwmapi.dll", "dwrite.dll", "dxgi.dll", "gdi32.dll", "gdiplus.dll", "glu32.dll",
    "hid.dll", "imm32.dll", "iphlpapi.dll", "kernel32.dll", "kernelbase.dll", "mf.dll", "mfplat.dll",
    "mfreadwrite.dll", "msimg32.dll", "msvcrt.dll", "mswsock.dll", "ncrypt.dll", "netapi32.dll", "normaliz.dll",
    "ntdll.dll", "ole32.dll", "oleaut32.dll", "opengl32.dll", "powrprof.dll", "propsys.dll", "psapi.dll",
    "rpcrt4.dll", "secur32.dll", "setupapi.dll", "shcore.dll", "shell32.dll", "shlwapi.dll", "ucrtbase.dll",
    "user32.dll", "userenv.dll", "usp10.dll", "uxtheme.dll", "version.dll", "winhttp.dll", "wininet.dll",
    "winmm.dll", "winspool.drv", "wintrust.dll", "wldap32.dll", "ws2_32.dll", "wsock32.dll", "xinput1_4.dll",
};

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool Matches(const std::string& name, const char* pattern) { return std::regex_match(name, std::regex(pattern)); }

}  // namespace

DllOrigin ClassifyDll(const std::string& original) {
    const std::string name = Lower(original);
    // API sets (api-ms-win-..., ext-ms-win-...) are names Windows itself resolves; the C runtime
    // ones among them are the Universal CRT, part of Windows since Windows 10.
    if (name.rfind("api-ms-win-", 0) == 0 || name.rfind("ext-ms-win-", 0) == 0) return DllOrigin::kWindows;
    if (std::find(std::begin(kWindowsDlls), std::end(kWindowsDlls), name) != std::end(kWindowsDlls)) {
        return DllOrigin::kWindows;
    }
    if (name == "ucrtbased.dll" || Matches(name, R"((msvcp|vcruntime|msvcr|concrt|vcomp|vccorlib)\d+(_\d+)?d\.dll)")) {
        return DllOrigin::kVisualCppDebugRuntime;
    }
    if (Matches(name, R"((msvcp|vcruntime|msvcr|concrt|vcomp|vccorlib|mfc)\d+(_\d+|u)?\.dll)")) {
        return DllOrigin::kVisualCppRuntime;
    }
    if (Matches(name, R"(lib(stdc\+\+|gcc_s_(seh|sjlj|dw2)|winpthread|gomp|gfortran|quadmath|ssp|atomic)-\d+\.dll)")) {
        return DllOrigin::kMingwRuntime;
    }
    return DllOrigin::kOther;
}

}  // namespace ffgl_validate
