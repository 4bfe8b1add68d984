// Finding FFGL plugins: the folders to look in, the files there, and what each says about
// itself, asked in a child process (zelto-ffgl-describe) so that a plugin that crashes or hangs
// while it loads costs only its own entry.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "host/plugin_description.h"

namespace zelto::gst {

// The environment variable that lists the folders to scan, ':'-separated, like PATH.
inline constexpr const char* kPluginPathVariable = "FFGL_PLUGIN_PATH";

// The folders scanned when FFGL_PLUGIN_PATH is not set, home first.
std::vector<std::string> DefaultPluginFolders(const char* home);

// FFGL_PLUGIN_PATH's folders when it is set (empty entries ignored), the defaults otherwise.
std::vector<std::string> PluginFolders(const char* pluginPath, const char* home);

// The shared libraries (*.so) directly in the folder, sorted by name; none when it cannot be read.
std::vector<std::string> PluginFilesIn(const std::string& folder);

struct ScanResult {
    std::vector<host::PluginDescription> plugins;
    std::vector<std::string> skipped;  // one line per file that is not a usable plugin, and why
};

// Runs the helper on the files, restarting it past a file whose plugin crashed it or did not
// answer within perFileTimeout. The plugins come back in the order of the files.
ScanResult DescribeFiles(const std::string& helperPath, const std::vector<std::string>& files,
                         std::chrono::milliseconds perFileTimeout);

}  // namespace zelto::gst
