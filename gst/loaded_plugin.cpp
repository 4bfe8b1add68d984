/*
 * Loads each FFGL plugin file at most once per process, into a map keyed by the file path, and
 * routes the plugins' log messages. A PluginCallLog living on the current thread collects what the
 * plugin logs there, so that a failure can be reported in the plugin's words. When no such log is
 * live, messages only reach the debug log.
 */
#include "gst/loaded_plugin.h"

#include <map>

#include "host/host_error.h"
#include "sdk/ffgl_abi.h"

GST_DEBUG_CATEGORY(zelto_ffgl_debug);
#define GST_CAT_DEFAULT zelto_ffgl_debug

namespace zelto::gst {
namespace {

// The innermost live PluginCallLog on this thread. Each constructor pushes itself and its
// destructor restores the previous one, so nested logs form a stack.
thread_local PluginCallLog* tCurrentLog = nullptr;

}  // namespace

LoadedPlugin* LoadedPlugin::Get(const std::string& file, std::string& error) {
    static std::mutex mutex;
    // Never destroyed: the element types made from the plugins live until the process ends.
    static auto* loaded = new std::map<std::string, LoadedPlugin*>();
    std::lock_guard<std::mutex> lock(mutex);
    // A file that is already loaded returns the same object. Failures are not stored, so a later
    // Get tries the file again.
    if (const auto found = loaded->find(file); found != loaded->end()) return found->second;
    try {
        std::unique_ptr<host::PluginLibrary> library = host::PluginLibrary::Load(file);
        library->SetStateChecking(false);  // the element hands the plugin GL state itself
        library->SetLogCallback(&ReceivePluginLog);
        if (!library->Info()) {
            error = "the plugin answers no information record (code 0)";
            return nullptr;
        }
        if (library->Initialise() != ffgl::kSuccess) {
            error = "the plugin refuses to initialise (code 34)";
            return nullptr;
        }
        // Only a plugin that gave its information record and initialised is kept in the map.
        auto* plugin = new LoadedPlugin(std::move(library));
        loaded->emplace(file, plugin);
        return plugin;
    } catch (const host::HostError& failure) {
        error = failure.what();
        return nullptr;
    }
}

PluginCallLog::PluginCallLog(GstElement* element) : element_(element), previous_(tCurrentLog) {
    tCurrentLog = this;
}

PluginCallLog::~PluginCallLog() { tCurrentLog = previous_; }

std::string PluginCallLog::Messages() const {
    std::string joined;
    for (const std::string& message : messages_) joined += (joined.empty() ? "" : "; ") + message;
    return joined;
}

void ReceivePluginLog(const char* message) {
    const char* text = message != nullptr ? message : "";
    if (tCurrentLog == nullptr) {
        GST_INFO("FFGL plugin: %s", text);
        return;
    }
    GST_INFO_OBJECT(tCurrentLog->element_, "FFGL plugin: %s", text);
    std::string line = text;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    if (!line.empty()) tCurrentLog->messages_.push_back(std::move(line));
}

}  // namespace zelto::gst
