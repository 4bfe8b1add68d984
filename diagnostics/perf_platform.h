// What the performance log needs from the operating system: the user's Documents folder, the
// path separator, file status, appending to a file and the local time. Each platform
// implements these in its own perf_platform_<name>.cpp; no GL here.
#pragma once

#include <cstdio>
#include <ctime>
#include <string>
#include <string_view>

namespace zelto::perf_platform {

// Ends every candidate folder and joins its parts.
#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

// The current user's Documents folder as the system reports it, UTF-8, without a trailing
// separator; empty when it cannot be found. Asks the system on every call (PerfFolders asks
// once per process). On Linux this is "Documents" under $HOME.
std::string DocumentsFolder();

// Whether the file's status can be read.
bool FileExists(const std::string& path);

// Opens the file for appending in binary mode; null when it cannot be opened.
std::FILE* OpenForAppend(const std::string& path);

// The local calendar time of `time`; false when it cannot be converted.
bool LocalTime(std::time_t time, std::tm& out);

#ifdef _WIN32
// UTF-8 to UTF-16, rejecting invalid sequences; failing that, from the ANSI code page (which
// is what environment values are in); empty when both fail or the input is empty.
std::wstring ToWide(std::string_view narrow);
#endif

}  // namespace zelto::perf_platform
