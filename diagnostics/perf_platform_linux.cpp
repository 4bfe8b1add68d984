#include "diagnostics/perf_platform.h"

#include <sys/stat.h>

#include <cstdlib>

namespace zelto::perf_platform {

std::string DocumentsFolder() {
    // Linux has no shell folder query; the Documents folder under the home directory stands
    // for it.
    const char* home = std::getenv("HOME");
    if (home == nullptr || *home == '\0') return {};
    return std::string(home) + kPathSeparator + "Documents";
}

bool FileExists(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0;
}

std::FILE* OpenForAppend(const std::string& path) { return std::fopen(path.c_str(), "ab"); }

bool LocalTime(std::time_t time, std::tm& out) { return ::localtime_r(&time, &out) != nullptr; }

}  // namespace zelto::perf_platform
