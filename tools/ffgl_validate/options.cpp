/*
 * Turns the command line into an Options value with CLI11, checking sizes, group and test names
 * and which modes go together. It also writes Options back out as the full argument list a child
 * process gets and as the shorter replay commands shown to a user. ParseOptions must run first,
 * since it sets the seed, programPath and the "./" prefix that the writers copy.
 */
#include "tools/ffgl_validate/options.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <random>

#include "tools/ffgl_validate/groups.h"
#include "tools/ffgl_validate/texts.h"

namespace ffgl_validate {
namespace {

// Returned for every refused command line and for any CLI11 error other than a help request.
constexpr int kUsageExitCode = 2;

// Comma-separated with no trailing comma: {"load", "render"} gives "load,render", and an empty
// list gives an empty text.
std::string JoinNames(const std::vector<std::string>& names) {
    std::string joined;
    for (const std::string& name : names) joined += (joined.empty() ? "" : ",") + name;
    return joined;
}

// Stops at the first unknown name and prints it with every known group; an empty list passes, so
// an absent --only or --skip is accepted.
bool KnownGroups(const std::vector<std::string>& names, const char* option) {
    for (const std::string& name : names) {
        if (FindGroup(name) == nullptr) {
            std::fprintf(stderr, "ffgl_validate: %s: unknown group '%s' (groups: %s)\n", option, name.c_str(),
                         JoinNames(GroupNames()).c_str());
            return false;
        }
    }
    return true;
}

// A test named "group/test" that exists.
bool KnownTest(const std::string& name) {
    // Everything after the first slash must equal a test of the group named before it:
    // "render/basic" looks for test "basic" in group "render"; a name with no slash finds no
    // group.
    const std::size_t slash = name.find('/');
    const Group* group = slash == std::string::npos ? nullptr : FindGroup(name.substr(0, slash));
    if (group != nullptr) {
        for (const TestCase& test : group->tests) {
            if (name.substr(slash + 1) == test.name) return true;
        }
    }
    std::fprintf(stderr, "ffgl_validate: --replay: unknown test '%s' (give group/test, as a result line names it)\n",
                 name.c_str());
    return false;
}

// A command line as this system's shell reads it back.
std::string CommandText(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& word : words) {
#if defined(_WIN32)
        // A word holding a space, tab or quote, or an empty word, is wrapped in double quotes so
        // that it stays one argument.
        const bool plain = !word.empty() && word.find_first_of(" \t\"") == std::string::npos;
        text += (text.empty() ? "" : " ") + (plain ? word : "\"" + word + "\"");
#else
        text += (text.empty() ? "" : " ") + ShellQuoted(word);
#endif
    }
    return text;
}

// The settings a run's tests depend on, as arguments: seed and strictness always, the rest
// where they differ from the defaults.
std::vector<std::string> SettingArguments(const Options& options) {
    // Compared against a default-constructed Options, so changing a default in the header changes
    // what is left out here.
    const Options defaults;
    std::vector<std::string> arguments = {"--seed", std::to_string(options.seed), "--strictness",
                                          std::to_string(options.strictness)};
    // With two profiles this only ever adds "--profile strict"; maxSize is written whenever it is
    // set.
    if (options.profile != defaults.profile) arguments.insert(arguments.end(), {"--profile", ProfileName(options.profile)});
    if (options.size.width != defaults.size.width || options.size.height != defaults.size.height) {
        arguments.insert(arguments.end(), {"--size", SizeText(options.size)});
    }
    if (options.maxSize) arguments.insert(arguments.end(), {"--max-size", SizeText(*options.maxSize)});
    return arguments;
}

}  // namespace

// Integer steps, truncated: with atOne 2, atFive 10 and atTen 40, strictness 3 gives 2 + 8*2/4 =
// 6, 7 gives 10 + 30*2/5 = 22, and 1, 5 and 10 give the three values exactly.
int ScaledByStrictness(int s, int atOne, int atFive, int atTen) {
    return s <= 5 ? atOne + (atFive - atOne) * (s - 1) / 4 : atFive + (atTen - atFive) * (s - 5) / 5;
}

const char* ProfileName(Profile profile) { return profile == Profile::kStrict ? "strict" : "host"; }

std::optional<RenderSize> ParseSize(const std::string& text) {
    unsigned width = 0, height = 0;
    char trailing = 0;
    // sscanf counts 2 only when nothing follows the height: "640x360" passes, while "640x360p"
    // counts 3 and "640x" counts 1, and both are refused.
    if (std::sscanf(text.c_str(), "%ux%u%c", &width, &height, &trailing) != 2) return std::nullopt;
    // Zero and sides above 16384 are refused, the range that the --size message names.
    if (width == 0 || height == 0 || width > 16384 || height > 16384) return std::nullopt;
    return RenderSize{width, height};
}

std::string SizeText(RenderSize size) { return std::to_string(size.width) + "x" + std::to_string(size.height); }

bool Options::Allows(RenderSize candidate) const {
    // Each side is checked on its own: under a maximum of 1280x720, both 1920x1080 and 720x1280
    // are left out; without --max-size every size fits.
    return !maxSize || (candidate.width <= maxSize->width && candidate.height <= maxSize->height);
}

bool Options::Selected(const std::string& group) const {
    const auto has = [&group](const std::vector<std::string>& list) {
        return std::find(list.begin(), list.end(), group) != list.end();
    };
    // --skip wins over --only, so a group named in both does not run; an empty --only selects
    // every group.
    return (only.empty() || has(only)) && !has(skip);
}

ParseOutcome ParseOptions(int argc, char** argv, Options& options) {
    CLI::App app{"ffgl_validate: checks an FFGL 2.x plugin (.so / .dll) the way hosts use it.\n"
                 "Exit status: 0 when no test failed, 1 when one did, 2 for bad input or usage."};
    // Starts as the default's text, so an absent --size parses back to the default below and the
    // help shows it.
    std::string sizeText = SizeText(options.size);
    // Optional so that an explicit --seed 0 is kept, while an absent seed is drawn at random at
    // the end.
    std::optional<std::uint64_t> seed;
    app.add_option("plugin", options.pluginPath, "the plugin file")->required();
    app.add_option("--strictness", options.strictness, "1..10: scales the counts of every group")
        ->check(CLI::Range(1, 10))->capture_default_str();
    // Parsed as text, limited to the two names by IsMember, and turned into the enum only after
    // parsing succeeds.
    std::string profile = ProfileName(options.profile);
    app.add_option("--profile", profile,
                   "host: probes beyond what hosts do (indices past the parameter table, null or released "
                   "handles, refused text defaults, unterminated 16-byte names) only warn, a crash included; "
                   "strict: they fail")
        ->check(CLI::IsMember({"host", "strict"}))->capture_default_str();
    app.add_option("--seed", seed, "seed of the random choices, to reproduce a run");
    app.add_option("--only", options.only, "run only these groups (" + JoinNames(GroupNames()) + ")")
        ->delimiter(',');
    app.add_option("--skip", options.skip, "skip these groups")->delimiter(',');
    app.add_option("--junit", options.junitPath, "write a JUnit XML report to this file");
    app.add_option("--json", options.jsonPath, "write a JSON report to this file");
    app.add_option("--size", sizeText, "the main render size, WxH")->capture_default_str();
    std::string maxSizeText;
    app.add_option("--max-size", maxSizeText,
                   "leave out the fixed test sizes (up to 3840x2160) larger than WxH, for quick runs");
    app.add_option("--timeout", options.timeoutSeconds,
                   "seconds a test may go without progress (no call into the plugin begun or returned) before it "
                   "is killed")
        ->check(CLI::PositiveNumber)->capture_default_str();
    app.add_option("--replay", options.replay,
                   "run only this test (group/test), in this process: a crash stops a debugger there");
    app.add_option("--step", options.step, "with --replay: only this step of the test (a failure names it)")
        ->check(CLI::NonNegativeNumber);
    app.add_option("--replay-file", options.replayFile,
                   "run a fuzz sequence the fuzzer wrote, in this process");
    app.add_option("--fuzz", options.fuzzSeconds,
                   "drive the plugin with random host sequences for this many seconds instead of the groups; "
                   "a failing sequence is shrunk and written as a replay file")
        ->check(CLI::PositiveNumber);
    app.add_option("--fuzz-dir", options.fuzzDirectory, "where --fuzz writes the replay file of a finding")
        ->capture_default_str();
    // The child side of the runner; not for users.
    app.add_option("--run-group", options.runGroup)->group("");
    app.add_option("--first-test", options.firstTest)->group("");
    app.add_option("--last-test", options.lastTest)->group("");
    app.add_option("--run-sequence", options.sequencePath)->group("");
    app.add_flag("--generate-sequence", options.generateSequence)->group("");
    app.add_option("--results", options.resultsPath)->group("");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // app.exit prints the help or the error and returns 0 for a help request, so help ends
        // with status 0 and every other parse error with 2.
        const int code = app.exit(error);
        return ParseOutcome{false, code == 0 ? 0 : kUsageExitCode};
    }
    const std::optional<RenderSize> size = ParseSize(sizeText);
    if (!size) {
        std::fprintf(stderr, "ffgl_validate: --size: '%s' is not WxH with sides 1..16384\n", sizeText.c_str());
        return ParseOutcome{false, kUsageExitCode};
    }
    options.size = *size;
    options.profile = profile == "strict" ? Profile::kStrict : Profile::kHost;
#if !defined(_WIN32)
    // dlopen looks a bare file name up in the library path, not in the current folder.
    if (options.pluginPath.find('/') == std::string::npos) options.pluginPath = "./" + options.pluginPath;
#endif
    if (!maxSizeText.empty()) {
        options.maxSize = ParseSize(maxSizeText);
        if (!options.maxSize) {
            std::fprintf(stderr, "ffgl_validate: --max-size: '%s' is not WxH\n", maxSizeText.c_str());
            return ParseOutcome{false, kUsageExitCode};
        }
    }
    if (!KnownGroups(options.only, "--only") || !KnownGroups(options.skip, "--skip")) {
        return ParseOutcome{false, kUsageExitCode};
    }
    if (!options.replay.empty() && !KnownTest(options.replay)) return ParseOutcome{false, kUsageExitCode};
    // At most one of the three modes may be given; --step needs --replay, except in a child, which
    // ChildArguments starts with --step beside --run-group.
    const int modes = (options.replay.empty() ? 0 : 1) + (options.replayFile.empty() ? 0 : 1) + (options.fuzzSeconds > 0 ? 1 : 0);
    if (modes > 1 || (options.step >= 0 && options.replay.empty() && !options.IsChild())) {
        std::fprintf(stderr, "ffgl_validate: --replay, --replay-file and --fuzz go alone, and --step only with --replay\n");
        return ParseOutcome{false, kUsageExitCode};
    }
    // kProbeGroup is accepted as a child's group in addition to every group that FindGroup knows.
    if (!options.runGroup.empty() && options.runGroup != kProbeGroup && FindGroup(options.runGroup) == nullptr) {
        std::fprintf(stderr, "ffgl_validate: --run-group: unknown group '%s'\n", options.runGroup.c_str());
        return ParseOutcome{false, kUsageExitCode};
    }
    // random_device yields an unsigned int, so a drawn seed fits in that type, while a given seed
    // may use all 64 bits.
    options.seed = seed ? *seed : std::random_device{}();
    options.programPath = argc > 0 ? argv[0] : "ffgl_validate";
    return ParseOutcome{true, 0};
}

std::vector<std::string> ChildArguments(const Options& childOptions) {
    const Options& options = childOptions;
    char timeout[32];
    // %g writes 300 as "300" and 0.5 as "0.5", forms that the child's --timeout reads back.
    std::snprintf(timeout, sizeof timeout, "%g", options.timeoutSeconds);
    // Every setting is passed explicitly, defaults included, and pluginPath already holds a slash,
    // so the child's ParseOptions keeps it as it is.
    std::vector<std::string> arguments = {options.pluginPath,
            "--strictness", std::to_string(options.strictness),
            "--profile", ProfileName(options.profile),
            "--seed", std::to_string(options.seed),
            "--size", SizeText(options.size),
            "--timeout", timeout,
            "--results", options.resultsPath};
    // The test range goes only with a group; lastTest -1 runs the group to its end.
    if (!options.runGroup.empty()) {
        arguments.insert(arguments.end(), {"--run-group", options.runGroup, "--first-test", std::to_string(options.firstTest),
                                           "--last-test", std::to_string(options.lastTest)});
    }
    if (options.step >= 0) arguments.insert(arguments.end(), {"--step", std::to_string(options.step)});
    if (!options.sequencePath.empty()) arguments.insert(arguments.end(), {"--run-sequence", options.sequencePath});
    if (options.generateSequence) arguments.push_back("--generate-sequence");
    if (options.maxSize) arguments.insert(arguments.end(), {"--max-size", SizeText(*options.maxSize)});
    return arguments;
}

std::string ReplayCommand(const Options& options, const std::string& group, const std::string& test, int step) {
    // For test render/basic, step 3 and seed 42 this gives "<program> <plugin> --replay
    // render/basic --step 3 --seed 42 --strictness 5", then any non-default settings.
    std::vector<std::string> words = {options.programPath, options.pluginPath, "--replay", group + "/" + test};
    if (step >= 0) words.insert(words.end(), {"--step", std::to_string(step)});
    const std::vector<std::string> settings = SettingArguments(options);
    words.insert(words.end(), settings.begin(), settings.end());
    return CommandText(words);
}

std::string ReplayFileCommand(const Options& options, const std::string& file) {
    return CommandText({options.programPath, options.pluginPath, "--replay-file", file});
}

}  // namespace ffgl_validate
