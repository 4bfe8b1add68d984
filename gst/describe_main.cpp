// zelto-ffgl-describe FILE...: loads each FFGL plugin in turn and writes what it says about
// itself, one JSON line per file on standard output:
//   {"file": F, "begin": true}                 before the plugin is loaded
//   {"file": F, "plugin": {...}}               its description
//   {"file": F, "error": "why"}                it is not a plugin, or refused to describe itself
// The scan runs it as a child process, so that a plugin that crashes or hangs while it loads or
// describes itself takes only this process down: a "begin" without an answer names the culprit.
// Whatever the plugins print goes to standard error, never into the answers.
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "gst/description_json.h"
#include "host/plugin_description.h"
#include "host/plugin_library.h"

namespace {

FILE* gAnswers = nullptr;

void Answer(const nlohmann::json& line) {
    std::fputs((line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n").c_str(), gAnswers);
    std::fflush(gAnswers);
}

void PluginLog(const char* message) {
    std::fprintf(stderr, "zelto-ffgl-describe: the plugin says: %s\n", message != nullptr ? message : "");
}

void Describe(const std::string& file) {
    Answer({{"file", file}, {"begin", true}});
    try {
        std::unique_ptr<zelto::host::PluginLibrary> library = zelto::host::PluginLibrary::Load(file);
        library->SetStateChecking(false);
        library->SetLogCallback(&PluginLog);
        const zelto::host::PluginDescription plugin = zelto::host::DescribePlugin(*library);
        library->Deinitialise();
        Answer({{"file", file}, {"plugin", zelto::gst::ToJson(plugin)}});
    } catch (const std::exception& error) {
        Answer({{"file", file}, {"error", error.what()}});
    }
}

}  // namespace

int main(int argc, char** argv) {
    // The answers keep the real standard output; the plugins' own printing goes to stderr.
    const int answers = dup(STDOUT_FILENO);
    if (answers < 0 || dup2(STDERR_FILENO, STDOUT_FILENO) < 0) return 1;
    gAnswers = fdopen(answers, "w");
    if (gAnswers == nullptr) return 1;
    for (int i = 1; i < argc; ++i) Describe(argv[i]);
    return 0;
}
