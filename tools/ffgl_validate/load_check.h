// Loading the plugin file as a host's plain load does (dlopen with RTLD_NOW, LoadLibrary), in
// a process that has not loaded it yet, and when that fails, finding out what is missing: the
// libraries it needs that cannot be found, and on Linux the symbols nothing defines.
#pragma once

#include <string>
#include <vector>

namespace ffgl_validate {

struct LoadDiagnosis {
    bool loaded = false;
    std::string error;  // the loader's own words
    std::vector<std::string> missingLibraries;
    std::vector<std::string> unresolvedSymbols;
};

// `needed` and `searchPaths` as the file names them ($ORIGIN is the plugin's folder);
// `undefined`, the symbols it leaves for others to define (Linux; empty on Windows).
LoadDiagnosis TryLoading(const std::string& path, const std::vector<std::string>& needed,
                         const std::vector<std::string>& searchPaths, const std::vector<std::string>& undefined);

}  // namespace ffgl_validate
