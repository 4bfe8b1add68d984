#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>

#include "tools/ffgl_validate/load_check.h"

namespace ffgl_validate {
namespace {

bool Loads(const std::string& file) {
    void* handle = dlopen(file.c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (handle == nullptr) return false;
    dlclose(handle);
    return true;
}

// A needed library as the loader looks for it: a path as it is; a bare name in the file's own
// search paths first, then where dlopen looks (LD_LIBRARY_PATH, the cache, the system folders).
bool Findable(const std::string& name, const std::vector<std::string>& searchPaths, const std::string& origin) {
    if (name.find('/') != std::string::npos) return Loads(name);
    for (std::string folder : searchPaths) {
        for (const std::string token : {"$ORIGIN", "${ORIGIN}"}) {
            if (folder.rfind(token, 0) == 0) folder = origin + folder.substr(token.size());
        }
        const std::string candidate = folder + "/" + name;
        if (access(candidate.c_str(), R_OK) == 0 && Loads(candidate)) return true;
    }
    return Loads(name);
}

}  // namespace

LoadDiagnosis TryLoading(const std::string& path, const std::vector<std::string>& needed,
                         const std::vector<std::string>& searchPaths, const std::vector<std::string>& undefined) {
    LoadDiagnosis diagnosis;
    dlerror();
    if (void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
        dlclose(handle);
        diagnosis.loaded = true;
        return diagnosis;
    }
    const char* reason = dlerror();
    diagnosis.error = reason != nullptr ? reason : "unknown error";
    const std::string origin = std::filesystem::absolute(path).parent_path().string();
    for (const std::string& name : needed) {
        if (!Findable(name, searchPaths, origin)) diagnosis.missingLibraries.push_back(name);
    }
    if (!diagnosis.missingLibraries.empty()) return diagnosis;
    // Every library is there: load it lazily, as nothing then needs resolving at once, and ask
    // for each symbol it leaves undefined, in its own libraries and in the process.
    void* lazy = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (lazy == nullptr) return diagnosis;
    for (const std::string& symbol : undefined) {
        if (dlsym(lazy, symbol.c_str()) == nullptr && dlsym(RTLD_DEFAULT, symbol.c_str()) == nullptr) {
            diagnosis.unresolvedSymbols.push_back(symbol);
        }
    }
    dlclose(lazy);
    return diagnosis;
}

}  // namespace ffgl_validate
