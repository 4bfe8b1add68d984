#include "sdk/log.h"

#include <cstdio>
#include <string>

#include "sdk/platform.h"

namespace ffglex {
namespace {
ffgl::LogFn gHostLogFunction = nullptr;
}

void Log(std::string_view message) {
    std::string line(message);
    line += '\n';
    platform::WriteDebuggerOutput(line.c_str());
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

void SetHostLogFunction(ffgl::LogFn function) { gHostLogFunction = function; }
ffgl::LogFn HostLogFunction() { return gHostLogFunction; }

void LogToHost(std::string_view message) {
    if (gHostLogFunction == nullptr) {
        Log(message);
        return;
    }
    const std::string text(message);
    gHostLogFunction(text.c_str());
}

}  // namespace ffglex
