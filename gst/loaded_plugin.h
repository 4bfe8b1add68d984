// The FFGL plugin files the elements run, loaded once per process, and the way their log
// messages reach GStreamer.
#pragma once

#include <gst/gst.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "host/plugin_library.h"

GST_DEBUG_CATEGORY_EXTERN(zelto_ffgl_debug);

namespace zelto::gst {

// A plugin file, loaded on first use with the requests hosts make at load (the log function,
// 0 and 34) and kept for the life of the process, as GStreamer keeps the element types made
// from it. Calls into one plugin are made one at a time (CallLock), whichever element and
// GL thread makes them.
class LoadedPlugin {
public:
    // Null, with the reason, when the file does not load or refuses to initialise.
    static LoadedPlugin* Get(const std::string& file, std::string& error);

    host::PluginLibrary& Library() { return *library_; }
    std::unique_lock<std::mutex> CallLock() { return std::unique_lock<std::mutex>(calls_); }

private:
    explicit LoadedPlugin(std::unique_ptr<host::PluginLibrary> library) : library_(std::move(library)) {}

    std::unique_ptr<host::PluginLibrary> library_;
    std::mutex calls_;
};

// While one lives on a thread, what the plugin logs on that thread goes to the element's debug
// log and is kept, so that a failing request can be reported with the plugin's own words.
class PluginCallLog {
public:
    explicit PluginCallLog(GstElement* element);
    ~PluginCallLog();
    PluginCallLog(const PluginCallLog&) = delete;
    PluginCallLog& operator=(const PluginCallLog&) = delete;

    // "first message; second message", or empty when the plugin said nothing.
    std::string Messages() const;

private:
    friend void ReceivePluginLog(const char* message);

    GstElement* element_;
    std::vector<std::string> messages_;
    PluginCallLog* previous_;
};

// The log function every loaded plugin is given.
void ReceivePluginLog(const char* message);

}  // namespace zelto::gst
