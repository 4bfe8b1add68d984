// The command line of ffgl_validate, parsed with CLI11, and the arguments a group's child
// process is started with (the hidden --run-group form of the same command line).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ffgl_validate {

struct RenderSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

std::optional<RenderSize> ParseSize(const std::string& text);  // "1280x720"
std::string SizeText(RenderSize size);

// What the verdict means. host: what real hosts do, with probes beyond the standard (released
// handles, answers past the parameter table, unterminated 16-byte names) as warnings; strict:
// those fail too.
enum class Profile { kHost, kStrict };

const char* ProfileName(Profile profile);  // "host", "strict"

struct Options {
    std::string pluginPath;
    int strictness = 5;          // 1..10, scales the counts of every group
    Profile profile = Profile::kHost;
    std::uint64_t seed = 0;      // drawn at random when not given, and printed
    std::vector<std::string> only;
    std::vector<std::string> skip;
    std::string junitPath;
    std::string jsonPath;
    RenderSize size{640, 360};   // the main render size
    std::optional<RenderSize> maxSize;  // fixed test sizes larger than this are left out
    double timeoutSeconds = 300.0;  // without progress: no call into the plugin begun or returned

    // Child mode: run one group from one test on, writing events to the results file.
    std::string runGroup;
    int firstTest = 0;
    std::string resultsPath;

    bool IsChild() const { return !runGroup.empty(); }
    bool Selected(const std::string& group) const;  // --only and --skip
    bool Allows(RenderSize size) const;             // within --max-size
};

struct ParseOutcome {
    bool run = false;  // false: exit with exitCode (help, or a usage error already printed)
    int exitCode = 0;
};

ParseOutcome ParseOptions(int argc, char** argv, Options& options);

// The arguments (without the program itself) that make a child run `group` from `firstTest`.
std::vector<std::string> ChildArguments(const Options& options, const std::string& group, int firstTest,
                                        const std::string& resultsPath);

}  // namespace ffgl_validate
