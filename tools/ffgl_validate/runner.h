// The parent side: runs each group in child processes and turns what the children wrote, and
// how they ended, into results. A test that crashes, or makes no progress (no call into the
// plugin begun) for --timeout seconds, fails with the reason, the last call made and the step
// it was in; the group then goes on in a new child from the next test. A test that must run
// first in a process gets a child of its own.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/ffgl_validate/child_process.h"
#include "tools/ffgl_validate/groups.h"
#include "tools/ffgl_validate/options.h"
#include "tools/ffgl_validate/test_result.h"

namespace ffgl_validate {

using ResultCallback = std::function<void(const TestResult&)>;

GroupResult RunGroup(const Options& options, const Group& group, const ResultCallback& onResult);

struct ProbeOutcome {
    bool loaded = false;
    std::string error;       // one line, when not loaded
    nlohmann::json plugin;   // name, id, type, api
};

// Loads the plugin in a child and reads its identity.
ProbeOutcome ProbePlugin(const Options& options);

// What one child did before it ended.
struct ChildRun {
    std::vector<nlohmann::json> events;
    std::optional<ChildExit> exit;
    bool timedOut = false;
    std::string startError;

    bool Clean() const { return exit && !exit->crashed && exit->code == 0 && !timedOut; }
};

// Runs one child (childOptions says what it runs; its results file is chosen here) to its end.
// The deadline moves at every event it writes: a long test is not a hang while it keeps
// calling the plugin; one call that never returns is. `timeoutFor` gives the timeout while the
// test (or fuzz action) at an index runs, -1 before the first begins.
ChildRun RunChild(Options childOptions, const std::function<double(int)>& timeoutFor,
                  const std::function<void(const nlohmann::json&)>& onEvent);

}  // namespace ffgl_validate
