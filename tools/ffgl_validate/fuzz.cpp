// The fuzzer's parent side: sequences in children until the time is up, then the shrinking of
// a failing one (delta debugging: drop ever smaller chunks of it while it still fails the same
// way) and its replay file.
#include "tools/ffgl_validate/fuzz.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

#include "tools/ffgl_validate/fuzz_actions.h"
#include "tools/ffgl_validate/reports.h"
#include "tools/ffgl_validate/runner.h"
#include "tools/ffgl_validate/texts.h"

namespace ffgl_validate {
namespace {

using Clock = std::chrono::steady_clock;

// A call that makes no progress for this long (or --timeout, if shorter) is a hang.
constexpr double kMostCallSeconds = 60.0;
// Shrinking stops after this many runs, with what it has by then.
constexpr int kMostShrinkRuns = 300;

// Measured on the steady clock, so changes to the system clock don't move it.
double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// The outcome of one child's sequence. A set error or a set finding means the run was not clean,
// and actions holds the sequence as it was supplied or as the child echoed it.
struct SequenceRun {
    std::vector<Action> actions;
    std::optional<Finding> finding;
    std::set<int> skipped;  // actions that did nothing
    std::string error;      // the child could not set up, or ended without a word
    double cpuSeconds = 0.0;
};

// What the parent knows of the plugin's parameters (from the children): names and nothing else.
struct Parameters {
    PluginFacts facts;
    // Fills facts with names only, indexed by position, from the first non-empty array seen. Later
    // calls leave it alone, so every child's sequence is described with those names.
    void Take(const nlohmann::json& names) {
        if (!facts.parameters.empty() || !names.is_array()) return;
        for (const nlohmann::json& name : names) {
            ParameterFacts parameter;
            parameter.index = static_cast<std::uint32_t>(facts.parameters.size());
            parameter.name = name.is_string() ? name.get<std::string>() : "";
            facts.parameters.push_back(parameter);
        }
    }
};

// Passing facts lets each action's JSON carry the parameter name next to its index.
nlohmann::json SequenceJson(const std::vector<Action>& actions, const PluginFacts& facts) {
    nlohmann::json list = nlohmann::json::array();
    for (const Action& action : actions) list.push_back(ActionJson(action, &facts));
    return list;
}

// The process id in the name keeps concurrent validators apart. Every call with the same name
// gives the same path, so RunSequence overwrites the file and removes it each time.
std::string TemporaryFile(const std::string& name) {
    return (std::filesystem::temp_directory_path() /
            ("ffgl_validate_" + std::to_string(CurrentProcessId()) + "_" + name))
        .string();
}

// One sequence in a child: generated there from `seed` when `actions` is null.
SequenceRun RunSequence(const Options& options, std::uint64_t seed, const std::vector<Action>* actions,
                        Parameters& parameters) {
    SequenceRun run;
    Options childOptions = options;
    childOptions.seed = seed;
    // A given sequence reaches the child through a temporary JSON file. Otherwise the child
    // generates one from the seed and echoes its actions in a "sequence" event.
    if (actions != nullptr) {
        run.actions = *actions;
        childOptions.sequencePath = TemporaryFile("sequence.json");
        std::ofstream(childOptions.sequencePath)
            << nlohmann::json{{"actions", SequenceJson(*actions, parameters.facts)}}.dump(
                   -1, ' ', false, nlohmann::json::error_handler_t::replace);
    } else {
        childOptions.generateSequence = true;
    }
    // The per-call limit is --timeout, but never more than 60 s: with 10 a call is killed after 10
    // s, and with 300 after 60 s.
    const double timeout = std::min(options.timeoutSeconds, kMostCallSeconds);
    int running = -1;
    bool ended = false;
    std::string lastCall;
    // Events arrive while the child runs. running and lastCall track the action in progress and
    // the last call it began, which is all that is left when the child crashes or hangs.
    const ChildRun child = RunChild(childOptions, [timeout](int) { return timeout; }, [&](const nlohmann::json& event) {
        const std::string kind = event.value("event", "");
        if (kind == "parameters") {
            parameters.Take(event.value("names", nlohmann::json()));
        } else if (kind == "sequence") {
            for (const nlohmann::json& entry : event.value("actions", nlohmann::json::array())) {
                if (const auto action = ActionFromJson(entry)) run.actions.push_back(*action);
            }
        } else if (kind == "action") {
            running = event.value("index", -1);
            // Cleared at each action, so a crash is blamed only on a call made within the action
            // that was running.
            lastCall.clear();
        } else if (kind == "call") {
            lastCall = event.value("text", "");
        } else if (kind == "skipped") {
            run.skipped.insert(event.value("index", -1));
        } else if (kind == "finding") {
            run.finding = FindingFromJson(event.value("finding", nlohmann::json::object()));
        } else if (kind == "fatal") {
            run.error = event.value("message", "");
        } else if (kind == "end") {
            ended = true;
            run.cpuSeconds = event.value("cpu_seconds", 0.0);
        }
    });
    if (!childOptions.sequencePath.empty()) std::filesystem::remove(childOptions.sequencePath);
    // A failure to start overrides anything the callback recorded.
    if (!child.startError.empty()) run.error = child.startError;
    // A fatal message, or a finding that the child reported itself, needs no inference from how
    // the child ended.
    if (!run.error.empty() || run.finding) return run;
    const std::string how = child.timedOut ? "made no progress for " + Formatted(timeout) + " s and was killed"
                                           : child.exit ? child.exit->Describe() : "ended";
    // Otherwise the way the child ended decides the outcome. No action begun is a setup error, and
    // a timeout or a crash becomes a finding on the running action. An end without the "end" event
    // is an error, and a clean end leaves neither an error nor a finding.
    if (running < 0) {
        run.error = "the sequence's child " + how + " before its first action";
    } else if (child.timedOut) {
        run.finding = Finding{"hang", "a call " + how, lastCall, running};
    } else if (child.exit && child.exit->crashed) {
        run.finding = Finding{"crash", "the plugin " + how, lastCall, running};
    } else if (!ended) {
        run.error = "the sequence's child " + how + " before its end";
    }
    return run;
}

// The actions up to the one that failed, without those that did nothing; and the failing
// action's place among them (their number where it failed at the end).
std::vector<Action> Trimmed(const SequenceRun& run, int& failing) {
    // Example: ten actions with {2, 5} skipped and a failure at 6 keep actions 0, 1, 3, 4 and 6,
    // so failing is 4. A failure at 10, after the last action, keeps the eight unskipped actions,
    // and failing is 8, one past the end.
    std::vector<Action> kept;
    const int size = static_cast<int>(run.actions.size());
    // A finding index equal to the size marks a failure after every action ran, and the clamp then
    // keeps all of them.
    const int last = std::min(run.finding->action, size - 1);
    for (int i = 0; i <= last; ++i) {
        if (run.skipped.count(i) == 0) kept.push_back(run.actions[static_cast<std::size_t>(i)]);
    }
    failing = run.finding->action >= size ? static_cast<int>(kept.size()) : static_cast<int>(kept.size()) - 1;
    return kept;
}

struct Shrunk {
    std::vector<Action> actions;
    Finding finding;
    int runs = 0;
};

// Shrinking: first whole kinds of action at once (those on other instances than the failing
// one; host time, beats and probes), then delta debugging: try the sequence without each of n
// chunks; where one still fails the same way, keep that (trimmed after its failing action) and
// go on with fewer chunks; else cut the chunks finer, down to single actions.
Shrunk Shrink(const Options& options, std::uint64_t seed, const SequenceRun& failed, Parameters& parameters) {
    // The starting point is the failing run, trimmed without a rerun. Its signature is what every
    // candidate must reproduce.
    Shrunk shrunk{{}, *failed.finding, 0};
    shrunk.actions = Trimmed(failed, shrunk.finding.action);
    const std::string signature = failed.finding->Signature();
    // Keeps `candidate` when it still fails the same way.
    const auto attempt = [&](const std::vector<Action>& candidate) {
        // An empty candidate, or one no shorter than the current sequence, would gain nothing, so
        // it costs no child run.
        if (candidate.empty() || candidate.size() == shrunk.actions.size()) return false;
        const SequenceRun run = RunSequence(options, seed, &candidate, parameters);
        ++shrunk.runs;
        if (!run.finding || run.finding->Signature() != signature) return false;
        shrunk.finding = *run.finding;
        // On success the new run's own trim replaces the sequence, so later steps shrink from the
        // shorter, re-indexed result.
        shrunk.actions = Trimmed(run, shrunk.finding.action);
        return true;
    };
    const auto without = [&](const std::function<bool(const Action&)>& drop) {
        std::vector<Action> kept;
        for (const Action& action : shrunk.actions) {
            if (!drop(action)) kept.push_back(action);
        }
        return kept;
    };
    // Only a failing action inside the sequence names an instance; a failure at the end does not.
    if (shrunk.finding.action < static_cast<int>(shrunk.actions.size())) {
        const Action& failing = shrunk.actions[static_cast<std::size_t>(shrunk.finding.action)];
        const int instance = failing.instance;
        // New-context, reinitialise and null-handle probes don't act on a single instance, so
        // dropping the other instances is not tried for them. The filter keeps new-context and
        // reinitialise actions because they affect every instance.
        if (failing.kind != ActionKind::kNewContext && failing.kind != ActionKind::kReinitialise && !failing.nullHandle) {
            attempt(without([instance](const Action& action) {
                return action.instance != instance && action.kind != ActionKind::kNewContext &&
                       action.kind != ActionKind::kReinitialise;
            }));
        }
    }
    // Drops all host time, beat and probe actions in one attempt.
    attempt(without([](const Action& action) {
        return action.kind == ActionKind::kTime || action.kind == ActionKind::kBeat || action.kind == ActionKind::kProbe;
    }));
    std::size_t chunks = 2;
    while (shrunk.actions.size() >= 2 && shrunk.runs < kMostShrinkRuns) {
        const std::size_t size = shrunk.actions.size();
        // The chunk size rounds up: 10 actions in 3 chunks gives chunks of 4, removed as [0,4),
        // [4,8) and [8,10).
        const std::size_t chunk = (size + chunks - 1) / chunks;
        bool reduced = false;
        // The first candidate that still fails ends this pass, because start and size refer to the
        // sequence as it was before that candidate.
        for (std::size_t start = 0; start < size && !reduced && shrunk.runs < kMostShrinkRuns; start += chunk) {
            std::vector<Action> candidate(shrunk.actions.begin(), shrunk.actions.begin() + static_cast<long>(start));
            candidate.insert(candidate.end(), shrunk.actions.begin() + static_cast<long>(std::min(size, start + chunk)),
                             shrunk.actions.end());
            reduced = attempt(candidate);
        }
        if (reduced) {
            // After a success the chunks grow coarser by one, never below 2. After a pass with no
            // success they double, up to one action per chunk, and a failed pass at that finest
            // level ends shrinking.
            chunks = std::max<std::size_t>(chunks - 1, 2);
        } else {
            if (chunks >= size) break;
            chunks = std::min(chunks * 2, size);
        }
    }
    // Renumbering makes instances read #1, #2, and so on, in the order that the shrunk sequence
    // creates them.
    shrunk.actions = Renumbered(std::move(shrunk.actions));
    return shrunk;
}

std::string WriteReplayFile(const Options& options, std::uint64_t seed, const Shrunk& shrunk, const PluginFacts& facts,
                            std::string& error) {
    // A failure to create the directory is not reported here; it shows up when the write below
    // fails.
    std::error_code ignored;
    std::filesystem::create_directories(options.fuzzDirectory, ignored);
    const std::string stem = std::filesystem::path(options.pluginPath).stem().string();
    // Example: plugin /plugins/Glow.so at seed 42 gives fuzz-Glow-seed42.json in the fuzz
    // directory. A later failure with the same plugin and seed overwrites that file.
    const std::string path =
        (std::filesystem::path(options.fuzzDirectory) / ("fuzz-" + stem + "-seed" + std::to_string(seed) + ".json")).string();
    const nlohmann::json file = {{"tool", "ffgl_validate"},
                                 {"plugin", options.pluginPath},
                                 {"profile", ProfileName(options.profile)},
                                 {"seed", seed},
                                 {"finding", FindingJson(shrunk.finding)},
                                 {"actions", SequenceJson(shrunk.actions, facts)}};
    std::ofstream out(path, std::ios::binary);
    out << file.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
    // The path is returned even when the write failed, so the report can name it next to the
    // error.
    if (!out) error = "cannot write the replay file '" + path + "'";
    return path;
}

std::string Where(const Finding& finding) {
    if (finding.call.empty()) return "";
    // For crashes and hangs, the call is only the last one begun before the child died, hence the
    // prefix.
    return finding.kind == "crash" || finding.kind == "hang" ? "last call: " + finding.call : finding.call;
}

}  // namespace

GroupResult Fuzz(const Options& options) {
    GroupResult group;
    group.name = "fuzz";
    TestResult result;
    result.group = group.name;
    result.name = "sequences";
    const auto start = Clock::now();
    Parameters parameters;
    int sequences = 0;
    std::size_t actions = 0;
    std::optional<SequenceRun> failed;
    std::uint64_t failedSeed = 0;
    std::printf("fuzzing for %s s, sequence i from seed %llu + i, in the %s profile\n", Formatted(options.fuzzSeconds).c_str(),
                static_cast<unsigned long long>(options.seed), ProfileName(options.profile));
    // Time is checked only between sequences, so a run can overshoot fuzzSeconds by up to one
    // sequence.
    while (SecondsSince(start) < options.fuzzSeconds) {
        // Sequence i, counting from 0, uses seed options.seed + i, so the printed seed identifies
        // the sequence to rerun.
        const std::uint64_t seed = options.seed + static_cast<std::uint64_t>(sequences);
        const auto began = Clock::now();
        SequenceRun run = RunSequence(options, seed, nullptr, parameters);
        ++group.children;
        ++sequences;
        actions += run.actions.size();
        result.cpuSeconds += run.cpuSeconds;
        // A child that could not run its sequence fails the test at once and stops fuzzing, with
        // no shrinking.
        if (!run.error.empty()) {
            result.status = Status::kFail;
            result.message = "sequence " + std::to_string(sequences) + " (seed " + std::to_string(seed) + "): " + run.error;
            break;
        }
        std::printf("  sequence %d (seed %llu): %zu actions, %s (%.2f s)\n", sequences, static_cast<unsigned long long>(seed),
                    run.actions.size(),
                    run.finding ? ("fails at action " + std::to_string(run.finding->action + 1) + ": " + run.finding->message).c_str()
                                : "nothing found",
                    SecondsSince(began));
        std::fflush(stdout);
        // The first finding ends fuzzing; only that sequence is shrunk.
        if (run.finding) {
            failed = std::move(run);
            failedSeed = seed;
            break;
        }
    }
    if (failed) {
        const auto shrinkStart = Clock::now();
        int failing = 0;
        // The "before" figure in the shrink summary is the trimmed length, not the generated one.
        const std::size_t before = Trimmed(*failed, failing).size();
        const Shrunk shrunk = Shrink(options, failedSeed, *failed, parameters);
        // Every shrinking run was also a child process, so each one counts.
        group.children += shrunk.runs;
        std::printf("  shrunk from %zu actions to %zu in %d runs (%.1f s):\n", before, shrunk.actions.size(), shrunk.runs,
                    SecondsSince(shrinkStart));
        for (std::size_t i = 0; i < shrunk.actions.size(); ++i) {
            std::printf("  %4zu. %s\n", i + 1, ActionText(shrunk.actions[i], &parameters.facts).c_str());
        }
        std::string error;
        const std::string file = WriteReplayFile(options, failedSeed, shrunk, parameters.facts, error);
        // A finding index equal to the action count is the after-the-end case that Trimmed
        // produces.
        const bool atEnd = shrunk.finding.action >= static_cast<int>(shrunk.actions.size());
        const std::string where =
            atEnd ? "after its last action, as every instance was released"
                  : "at action " + std::to_string(shrunk.finding.action + 1) + " (" +
                        ActionText(shrunk.actions[static_cast<std::size_t>(shrunk.finding.action)], &parameters.facts) + ")";
        result.status = Status::kFail;
        result.message = "sequence " + std::to_string(sequences) + " (seed " + std::to_string(failedSeed) + ") shrunk to " +
                         std::to_string(shrunk.actions.size()) + " actions fails " + where + ": " + shrunk.finding.message +
                         "; replay file " + file + (error.empty() ? "" : " (" + error + ")");
        // Only a finding that names a call adds it to the result's calls, counted as one.
        result.call = Where(shrunk.finding);
        if (!result.call.empty()) {
            result.calls.push_back({shrunk.finding.call, shrunk.finding.message});
            result.callCount = 1;
        }
        result.replay = ReplayFileCommand(options, file);
    } else if (result.status == Status::kPass) {
        // Example: 5 sequences from seed 100 report seeds 100..104. With no sequence run, max
        // keeps the range at 100..100 rather than ending it at seed - 1.
        result.message = std::to_string(sequences) + " sequences (seeds " + std::to_string(options.seed) + ".." +
                         std::to_string(options.seed + static_cast<std::uint64_t>(std::max(sequences, 1) - 1)) + "), " +
                         std::to_string(actions) + " actions: nothing found";
    }
    result.seconds = SecondsSince(start);
    group.tests.push_back(result);
    PrintTestLine(stdout, result);
    group.seconds = result.seconds;
    return group;
}

}  // namespace ffgl_validate
