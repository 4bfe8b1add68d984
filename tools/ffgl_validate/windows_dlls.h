// Where a DLL that a plugin imports comes from, by its name: Windows itself (on every
// machine), a compiler's runtime (on the author's machine, and on others only where something
// installed it), or anything else (only where it is on the DLL search path).
#pragma once

#include <string>

namespace ffgl_validate {

enum class DllOrigin {
    kWindows,
    kVisualCppRuntime,       // the Visual C++ Redistributable: on many machines, not on all
    kVisualCppDebugRuntime,  // only where Visual Studio is installed
    kMingwRuntime,           // GCC's runtime for Windows: only beside the compiler
    kOther,
};

DllOrigin ClassifyDll(const std::string& name);  // case does not matter

}  // namespace ffgl_validate
