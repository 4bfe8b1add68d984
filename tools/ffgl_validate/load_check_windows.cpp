/*
 * Windows form of TryLoading: the plugin is opened once through the host's loader, and only when
 * that fails is each named import looked for, filling missingLibraries alone while
 * unresolvedSymbols stays empty.
 */
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include "host/library_loader.h"
#include "tools/ffgl_validate/load_check.h"

namespace ffgl_validate {

LoadDiagnosis TryLoading(const std::string& path, const std::vector<std::string>& needed,
                         const std::vector<std::string>&, const std::vector<std::string>&) {
    LoadDiagnosis diagnosis;
    if (void* library = zelto::host::loader::Open(path, diagnosis.error)) {
        zelto::host::loader::Close(library);
        diagnosis.loaded = true;
        return diagnosis;
    }
    // Each imported DLL looked for as the loader would, without running it.
    const UINT previousMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    for (const std::string& name : needed) {
        // Mapping an import as a data file runs none of its code and loads none of its own
        // imports, so a found name proves only that the file itself can be located.
        HMODULE found = LoadLibraryExA(name.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        if (found == nullptr) {
            diagnosis.missingLibraries.push_back(name);
        } else {
            FreeLibrary(found);
        }
    }
    // Restores the earlier mode, so loads after this check show error dialogs as they did before
    // it.
    SetErrorMode(previousMode);
    return diagnosis;
}

}  // namespace ffgl_validate
