// The folders the performance log looks in for its "perf_on" marker and writes "perf.log"
// to: per-user Documents folders. They are never created; one that does not exist simply
// receives nothing.
#pragma once

#include <string>
#include <vector>

namespace zelto {

class PerfFolders {
public:
    // The process's list, shared by every instance.
    static PerfFolders& Process();

    // The candidates in order, each ending in the path separator: "<Documents>/ZeltoFX/", then
    // "Documents/ZeltoFX/" under the values of "OneDrive", "USERPROFILE" and "PUBLIC", each
    // where it exists. Once the list holds entries it never changes; an empty list is built
    // again on the next call. The system's Documents folder is asked for only once.
    const std::vector<std::string>& Candidates();

private:
    std::vector<std::string> candidates_;
    std::string documents_;
    bool documentsAsked_ = false;
};

// The process's candidate folders.
const std::vector<std::string>& PerfLogFolders();

}  // namespace zelto
