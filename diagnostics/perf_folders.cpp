/*
 * Builds the process's list of candidate folders for the performance log from the system's
 * Documents folder and three environment variables.
 */
#include "diagnostics/perf_folders.h"

#include <cstdlib>
#include <initializer_list>

#include "diagnostics/perf_platform.h"

namespace zelto {
namespace {

// Joins base and parts with the separator and adds one at the end. On '/' systems, "/d" with
// {"Documents", "ZeltoFX"} gives "/d/Documents/ZeltoFX/".
std::string Folder(const std::string& base, std::initializer_list<const char*> parts) {
    std::string folder = base;
    for (const char* part : parts) folder.append(1, perf_platform::kPathSeparator).append(part);
    folder += perf_platform::kPathSeparator;
    return folder;
}

}  // namespace

PerfFolders& PerfFolders::Process() {
    static PerfFolders folders;
    return folders;
}

const std::vector<std::string>& PerfFolders::Candidates() {
    if (!candidates_.empty()) return candidates_;

    if (!documentsAsked_) {
        // The flag is set before asking, so an empty answer is not asked for again when the list
        // is rebuilt.
        documentsAsked_ = true;
        documents_ = perf_platform::DocumentsFolder();
    }
    if (!documents_.empty()) candidates_.push_back(Folder(documents_, {"ZeltoFX"}));
    for (const char* variable : {"OneDrive", "USERPROFILE", "PUBLIC"}) {
        // Variables that are not set add no entry.
        if (const char* value = std::getenv(variable))
            candidates_.push_back(Folder(value, {"Documents", "ZeltoFX"}));
    }
    return candidates_;
}

const std::vector<std::string>& PerfLogFolders() { return PerfFolders::Process().Candidates(); }

}  // namespace zelto
