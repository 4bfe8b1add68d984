/*
 * Finds FFGL plugin files and asks a separate helper process to describe them. PluginFolders picks
 * the folders, PluginFilesIn lists the regular *.so files in each, and DescribeFiles runs a
 * HelperRun over the files not yet dealt with, reading the child's standard output one JSON line
 * at a time. The helper marks a file with a "begin" line and answers it with a "plugin" or "error"
 * line. DescribeFiles uses those marks to tell which file the child was on when it died or went
 * quiet, skips that file and starts a fresh helper past it. HelperRun owns the child and the read
 * end of the pipe, and kills and reaps a child that Finish has not ended.
 */
#include "gst/plugin_scan.h"

#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <sstream>

#include <nlohmann/json.hpp>

#include "gst/description_json.h"

// Handed to posix_spawn, so the helper runs with this process's environment.
extern char** environ;

namespace zelto::gst {
namespace {

// The size check comes first, so compare never starts before the text: "so" against ".so" is
// false, not an out-of-range call.
bool EndsWith(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The helper as a child process whose standard output is a pipe this side reads.
class HelperRun {
public:
    // On any failure this sets error and leaves output_ at -1, so Started() is false. In the
    // child, the write end becomes standard output and both original descriptors are closed.
    HelperRun(const std::string& helperPath, const std::vector<std::string>& files, std::string& error) {
        int pipeEnds[2];
        if (pipe(pipeEnds) != 0) {
            error = std::string("cannot make a pipe: ") + std::strerror(errno);
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
        posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(helperPath.c_str()));
        for (const std::string& file : files) argv.push_back(const_cast<char*>(file.c_str()));
        argv.push_back(nullptr);
        const int spawned = posix_spawn(&pid_, helperPath.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        // The parent drops its write end, so read() sees end of file once the child exits;
        // otherwise NextLine would wait out the whole timeout.
        close(pipeEnds[1]);
        // posix_spawn reports its error as the return value, not in errno, hence
        // strerror(spawned).
        if (spawned != 0) {
            close(pipeEnds[0]);
            pid_ = -1;
            error = "cannot run " + helperPath + ": " + std::strerror(spawned);
            return;
        }
        output_ = pipeEnds[0];
    }
    // Reached with pid_ still set only when Finish was not called; the child is killed and reaped
    // so no zombie is left.
    ~HelperRun() {
        if (output_ >= 0) close(output_);
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    HelperRun(const HelperRun&) = delete;
    HelperRun& operator=(const HelperRun&) = delete;

    bool Started() const { return output_ >= 0; }

    // The next whole line, or nullopt at the end of the output or when nothing came in time
    // (timedOut tells which).
    std::optional<std::string> NextLine(std::chrono::milliseconds timeout, bool& timedOut) {
        timedOut = false;
        // The deadline counts from this call, so each line gets the full timeout, not each file.
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            // One read can bring several lines; those already buffered are returned without
            // polling again.
            if (const std::size_t end = pending_.find('\n'); end != std::string::npos) {
                std::string line = pending_.substr(0, end);
                pending_.erase(0, end + 1);
                return line;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                timedOut = true;
                return std::nullopt;
            }
            pollfd readable{output_, POLLIN, 0};
            const int ready = poll(&readable, 1, static_cast<int>(left.count()));
            if (ready < 0 && errno == EINTR) continue;
            // Zero means poll timed out; the next turn finds no time left and reports timedOut.
            if (ready <= 0) continue;
            char buffer[4096];
            const ssize_t got = read(output_, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) continue;
            // Zero bytes is end of file: the child closed its output. A last line without '\n'
            // stays in pending_ and is never returned.
            if (got <= 0) return std::nullopt;
            pending_.append(buffer, static_cast<std::size_t>(got));
        }
    }

    // Ends the child (killing it first when asked) and says how it ended.
    std::string Finish(bool kill) {
        // ::kill because the parameter named kill hides the system call.
        if (kill) ::kill(pid_, SIGKILL);
        int status = 0;
        waitpid(pid_, &status, 0);
        // Cleared so the destructor does not kill or wait on the child again.
        pid_ = -1;
        if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status)) + " (" + strsignal(WTERMSIG(status)) + ")";
        return "exit code " + std::to_string(WEXITSTATUS(status));
    }

private:
    pid_t pid_ = -1;
    int output_ = -1;
    // Bytes read but not yet returned as whole lines.
    std::string pending_;
};

}  // namespace

// With HOME unset or empty only the two system folders remain.
std::vector<std::string> DefaultPluginFolders(const char* home) {
    std::vector<std::string> folders;
    if (home != nullptr && *home != '\0') folders.push_back(std::string(home) + "/.local/lib/ffgl");
    folders.push_back("/usr/local/lib/ffgl");
    folders.push_back("/usr/lib/ffgl");
    return folders;
}

// Set but empty gives no folders at all, not the defaults; "/a::/b:" gives {"/a", "/b"}.
std::vector<std::string> PluginFolders(const char* pluginPath, const char* home) {
    if (pluginPath == nullptr) return DefaultPluginFolders(home);
    std::vector<std::string> folders;
    std::stringstream entries(pluginPath);
    for (std::string folder; std::getline(entries, folder, ':');) {
        if (!folder.empty()) folders.push_back(folder);
    }
    return folders;
}

std::vector<std::string> PluginFilesIn(const std::string& folder) {
    std::vector<std::string> files;
    DIR* directory = opendir(folder.c_str());
    if (directory == nullptr) return files;
    while (const dirent* entry = readdir(directory)) {
        const std::string name = entry->d_name;
        if (!EndsWith(name, ".so")) continue;
        const std::string path = folder + "/" + name;
        struct stat info {};
        // stat follows symbolic links, so a link to a regular .so counts while a directory named
        // x.so does not.
        if (stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) files.push_back(path);
    }
    closedir(directory);
    // readdir's order is unspecified; sorting keeps the scan order, and so the order of plugins,
    // the same from run to run.
    std::sort(files.begin(), files.end());
    return files;
}

ScanResult DescribeFiles(const std::string& helperPath, const std::vector<std::string>& files,
                         std::chrono::milliseconds perFileTimeout) {
    ScanResult result;
    std::size_t next = 0;  // the first file not yet answered for
    // Each round moves next forward: past the last answer, past the file that was begun, or by
    // one. So the loop always ends.
    while (next < files.size()) {
        const std::size_t first = next;
        const std::vector<std::string> remaining(files.begin() + static_cast<std::ptrdiff_t>(next), files.end());
        std::string error;
        HelperRun helper(helperPath, remaining, error);
        // If the helper cannot start, no later round could either, so every remaining file is
        // skipped with the same error.
        if (!helper.Started()) {
            for (std::size_t i = next; i < files.size(); ++i) result.skipped.push_back(files[i] + ": " + error);
            break;
        }
        constexpr std::size_t kNone = static_cast<std::size_t>(-1);
        std::size_t begun = kNone;  // the file the helper is on
        bool timedOut = false;
        while (std::optional<std::string> line = helper.NextLine(perFileTimeout, timedOut)) {
            nlohmann::json answer = nlohmann::json::parse(*line, nullptr, false);
            // Lines that are not JSON or have no "file" are ignored, for instance anything a
            // plugin prints to standard output.
            if (answer.is_discarded() || !answer.contains("file")) continue;
            // The search starts at next, so answers about files already settled, or about unknown
            // paths, are ignored.
            const auto found = std::find(files.begin() + static_cast<std::ptrdiff_t>(next), files.end(),
                                         answer["file"].get<std::string>());
            if (found == files.end()) continue;
            const auto index = static_cast<std::size_t>(found - files.begin());
            if (answer.contains("begin")) {
                begun = index;
                continue;
            }
            begun = kNone;
            next = index + 1;
            if (answer.contains("plugin")) {
                // DescriptionFromJson throws on a description of the wrong shape. Catching it here
                // costs only this file's entry.
                try {
                    result.plugins.push_back(DescriptionFromJson(answer["plugin"]));
                } catch (const nlohmann::json::exception& bad) {
                    result.skipped.push_back(*found + ": unreadable description (" + bad.what() + ")");
                }
            } else {
                result.skipped.push_back(*found + ": " + answer.value("error", std::string("no answer")));
            }
        }
        // The child is killed only after a timeout; at end of output it is just reaped.
        const std::string ending = helper.Finish(timedOut);
        // Example: files a, b, c; the helper answers a, prints begin for b and crashes. Then a is
        // described, b is skipped with the signal, and next = 2, so the next round starts at c.
        if (begun != kNone) {
            result.skipped.push_back(files[begun] + ": " +
                                     (timedOut ? "did not answer within " + std::to_string(perFileTimeout.count()) +
                                                     " ms while it loaded and described itself"
                                               : "ended the describing process (" + ending +
                                                     ") while it loaded and described itself"));
            next = begun + 1;
        } else if (next == first) {
            // Nothing answered and nothing begun: the helper itself is broken. Never loop on it.
            result.skipped.push_back(files[next] + ": the describing process ended (" + ending + ") before it");
            ++next;
        }
        // Otherwise the helper ended between two plugins (a crash while one unloads, say): the
        // next round starts past the last answer.
    }
    return result;
}

}  // namespace zelto::gst
