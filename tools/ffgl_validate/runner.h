// The parent side: runs each group in a child process and turns what the child wrote, and how
// it ended, into results. A test that crashes, or makes no progress (no call into the plugin
// begun) for --timeout seconds, fails with the reason and the last call made; the group then
// goes on in a new child from the next test.
#pragma once

#include <functional>
#include <string>

#include <nlohmann/json.hpp>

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

}  // namespace ffgl_validate
