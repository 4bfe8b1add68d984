// The child side: runs one group (or the probe, or a fuzz sequence) from options.firstTest on,
// writing its events to options.resultsPath. Answers the child's exit status. The same tests
// also run in the validator's own process to replay one (--replay).
#pragma once

#include <memory>
#include <string>

#include "host/plugin_library.h"
#include "tools/ffgl_validate/options.h"

namespace ffgl_validate {

// The plugin as a host has it before it asks anything: a GL context current and the library
// loaded. Null with `fatal` set when either fails.
std::unique_ptr<zelto::host::PluginLibrary> LoadOnContext(const Options& options, std::string& fatal);
// Then as a host has it before its first instance: told where to log, its information read,
// initialised. Answers why not ("" when it is).
std::string InitialisePlugin(zelto::host::PluginLibrary& library);

int RunGroupChild(const Options& options);

// --replay GROUP/TEST [--step N]: that test in this process, its steps and result printed.
// Answers 0 when it passed or warned, 1 when it failed; a crash ends the process.
int ReplayTest(const Options& options);

}  // namespace ffgl_validate
