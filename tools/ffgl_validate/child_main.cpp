#include "tools/ffgl_validate/child_main.h"

#include <GL/glew.h>

#include <chrono>
#include <cstdio>
#include <exception>
#include <memory>

#include "host/gl_context.h"
#include "host/gl_state_check.h"
#include "host/host_error.h"
#include "host/plugin_library.h"
#include "tools/ffgl_validate/child_process.h"
#include "tools/ffgl_validate/event_channel.h"
#include "tools/ffgl_validate/groups.h"
#include "tools/ffgl_validate/validation_context.h"

namespace ffgl_validate {
namespace {

using zelto::host::HostError;
using zelto::host::PluginLibrary;

constexpr int kSetupFailed = 3;

void LogToStandardError(const char* message) {
    std::fprintf(stderr, "plugin log: %s\n", message != nullptr ? message : "(null)");
}

const char* TypeName(std::uint32_t type) {
    switch (type) {
        case ffgl::kEffect: return "effect";
        case ffgl::kSource: return "source";
        case ffgl::kMixer: return "mixer";
        default: return "unknown type";
    }
}

int Probe(const Options& options, EventWriter& events) {
    std::unique_ptr<PluginLibrary> library;
    try {
        library = PluginLibrary::Load(options.pluginPath);
    } catch (const HostError& error) {
        events.Fatal(error.what());
        return kSetupFailed;
    }
    const auto info = library->Info();
    if (!info) {
        events.Fatal("plugin '" + options.pluginPath + "' answers no plugin information (code 0 gave a null pointer)");
        return kSetupFailed;
    }
    events.Write({{"event", "plugin"},
                  {"name", info->name},
                  {"id", info->uniqueId},
                  {"type", TypeName(info->pluginType)},
                  {"api", std::to_string(info->apiMajor) + "." + std::to_string(info->apiMinor)}});
    return 0;
}

void ResetHostState() {
    zelto::host::ResetGlStateToDefaults();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

}  // namespace

int RunGroupChild(const Options& options) {
    PrepareChildForCrashes();
    EventWriter events(options.resultsPath);
    if (options.runGroup == kProbeGroup) return Probe(options, events);
    const Group* group = FindGroup(options.runGroup);
    std::unique_ptr<PluginLibrary> library;
    try {
        zelto::host::GlContext::Shared();
        library = PluginLibrary::Load(options.pluginPath);
    } catch (const HostError& error) {
        events.Fatal(error.what());
        return kSetupFailed;
    }
    ValidationContext context(options, *library, events);
    library->SetLogCallback(LogToStandardError);
    if (!library->Info()) {
        events.Fatal("code 0 (plugin information) answered a null pointer");
        return kSetupFailed;
    }
    const ffgl::Value initialised = library->Initialise();
    if (initialised != ffgl::kSuccess) {
        events.Fatal("code 34 (initialise) answered failure; a host drops the plugin here");
        return kSetupFailed;
    }
    const int count = static_cast<int>(group->tests.size());
    for (int index = options.firstTest; index < count; ++index) {
        const TestCase& test = group->tests[static_cast<std::size_t>(index)];
        events.Begin(index, test.name);
        context.BeginTest(group->name, test);
        library->SetStateChecking(true, false);
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = ProcessCpuSeconds();
        try {
            test.run(context);
        } catch (const std::exception& error) {
            // The host library throws when it cannot go on (a framebuffer it cannot make, a
            // plugin writing past a string buffer): the test fails, the group goes on.
            context.Fail(std::string("stopped: ") + error.what(), context.LastCall());
        }
        ResetHostState();
        TestResult result = context.TakeResult();
        result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        result.cpuSeconds = ProcessCpuSeconds() - cpuStart;
        events.Result(index, result);
    }
    library->Deinitialise();
    events.End();
    library.reset();  // unloads the plugin: a crash here is reported as one of the teardown
    return 0;
}

}  // namespace ffgl_validate
