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
    std::string programPath;  // as the validator was started: the replay commands name it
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

    // Replay: one test ("group/test"), or only its step `step` (-1: all of it), in this process;
    // or a fuzz sequence from its file.
    std::string replay;
    int step = -1;
    std::string replayFile;

    // Fuzzing: random host sequences for this many seconds (0: no fuzzing), findings written to
    // fuzzDirectory.
    double fuzzSeconds = 0.0;
    std::string fuzzDirectory = ".";

    // Child mode: run one group from one test on (to lastTest, -1: to its end), or one fuzz
    // sequence, writing events to the results file.
    std::string runGroup;
    int firstTest = 0;
    int lastTest = -1;
    std::string sequencePath;
    bool generateSequence = false;  // a fuzz sequence from the seed instead of a file
    std::string resultsPath;

    bool IsChild() const { return !runGroup.empty() || !sequencePath.empty() || generateSequence; }
    bool Selected(const std::string& group) const;  // --only and --skip
    bool Allows(RenderSize size) const;             // within --max-size
};

// A count that grows with strictness, linearly from atOne at 1 to atFive at 5 and on to atTen
// at 10: strictness 5, the default, stays quick enough for CI on a software rasteriser.
int ScaledByStrictness(int strictness, int atOne, int atFive, int atTen);

struct ParseOutcome {
    bool run = false;  // false: exit with exitCode (help, or a usage error already printed)
    int exitCode = 0;
};

ParseOutcome ParseOptions(int argc, char** argv, Options& options);

// The arguments (without the program itself) of a child with these options (runGroup,
// firstTest, lastTest, step, sequencePath, resultsPath set).
std::vector<std::string> ChildArguments(const Options& childOptions);

// The command that replays one test (only its step `step` when that is not -1) in one process,
// with the same seed and settings, as a shell on this system reads it.
std::string ReplayCommand(const Options& options, const std::string& group, const std::string& test, int step);
// The command that replays a fuzz sequence written to `file`.
std::string ReplayFileCommand(const Options& options, const std::string& file);

}  // namespace ffgl_validate
