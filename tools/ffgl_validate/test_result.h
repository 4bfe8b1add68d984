// What one validation test found, and the status names the console and the reports use.
#pragma once

#include <string>
#include <vector>

namespace ffgl_validate {

enum class Status { kPass, kWarn, kFail };

const char* StatusName(Status status);  // "pass", "warn", "fail"

// One distinct offending call a test saw, with what was wrong with it.
struct OffendingCall {
    std::string call;
    std::string message;
};

// A test lists at most this many offending calls; it counts them all.
constexpr int kListedCalls = 100;

struct TestResult {
    std::string group;
    std::string name;
    Status status = Status::kPass;
    std::string message;  // why it failed or warned; for a pass, what was measured (may be empty)
    std::string call;     // the first offending call, or the last call before a crash or a hang
    std::vector<OffendingCall> calls;  // every distinct one (by its text) behind the status, in order
    int callCount = 0;                 // how many distinct ones there were, listed or not
    double seconds = 0.0;     // wall time
    double cpuSeconds = 0.0;  // CPU time of the child process meanwhile, every thread (0 when unknown)
    // Where the test iterates: the step it failed in (-1: none, or outside its steps) and what
    // that step did ("'Mode' set to NaN").
    int step = -1;
    std::string stepText;
    std::string replay;  // for a warning or a failure: the command that replays it in one process
};

struct GroupResult {
    std::string name;
    double seconds = 0.0;       // wall time, from the first child's start to the last one's end
    double startSeconds = 0.0;  // of that, the children's start-up: process, GL context, load, initialise
    int children = 0;           // child processes: one, and one more after each crash or timeout
    std::vector<TestResult> tests;

    double TestSeconds() const;  // the sum over its tests
    double CpuSeconds() const;   // the sum over its tests
};

struct RunSummary {
    int passed = 0;
    int warned = 0;
    int failed = 0;
    double seconds = 0.0;
};

RunSummary Summarise(const std::vector<GroupResult>& groups, double seconds);

}  // namespace ffgl_validate
