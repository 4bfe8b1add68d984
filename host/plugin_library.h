// A loaded FFGL plugin library and the requests that need no instance. Every request goes
// through Call(), which (while a GL context is current) checks the GL state after each call
// that may touch GL and keeps the violations for the caller to assert on.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sdk/ffgl_abi.h"

namespace zelto::host {

struct PluginIdentity {
    std::uint32_t apiMajor = 0;
    std::uint32_t apiMinor = 0;
    std::string uniqueId;  // the 4 identifier characters
    std::string name;      // up to 16 characters, padding removed
    std::uint32_t pluginType = 0;
};

struct PluginExtendedIdentity {
    std::uint32_t versionMajor = 0;
    std::uint32_t versionMinor = 0;
    std::string description;
    std::string about;
    std::uint32_t extendedDataSize = 0;
    const void* extendedData = nullptr;
};

struct ParameterRange {
    float min = 0.0f;
    float max = 0.0f;
};

class PluginLibrary {
public:
    // Loads the file (dlopen, LoadLibrary on Windows) and looks up plugMain and SetLogCallback.
    // Throws HostError when the file does not load or has no plugMain; SetLogCallback is optional.
    static std::unique_ptr<PluginLibrary> Load(const std::string& path);
    ~PluginLibrary();  // unloads the file
    PluginLibrary(const PluginLibrary&) = delete;
    PluginLibrary& operator=(const PluginLibrary&) = delete;

    const std::string& Path() const { return path_; }
    bool HasSetLogCallback() const { return setLogCallback_ != nullptr; }
    void SetLogCallback(ffgl::LogFn log) const;  // no-op when the plugin does not export it
    void* Symbol(const char* name) const;        // any other exported symbol, or null

    // The raw entry point, for requests the typed helpers do not cover and for bad input.
    ffgl::Value Call(std::uint32_t code, ffgl::Value input = 0, void* instance = nullptr);

    // Called before every request reaches the plugin, for tools that must name the last request
    // made before a plugin crashed or hung. An empty function removes it.
    using CallObserver = std::function<void(std::uint32_t code, ffgl::Value input, void* instance)>;
    void SetCallObserver(CallObserver observer) { callObserver_ = std::move(observer); }

    // GL state checking. By default the state is checked after 17, 18, 19 and 23; with
    // checkEveryCall after every request. Violations are kept, prefixed "code N: ".
    void SetStateChecking(bool enabled, bool checkEveryCall = false);
    const std::vector<std::string>& StateViolations() const { return violations_; }
    std::vector<std::string> TakeStateViolations();

    // Global requests.
    std::optional<PluginIdentity> Info();                  // 0
    std::optional<PluginExtendedIdentity> ExtendedInfo();  // 13
    ffgl::Value Initialise();                              // 34
    ffgl::Value Deinitialise();                            // 2
    ffgl::Value Capability(std::uint32_t capability);      // 10
    ffgl::Value Thumbnail(ffgl::Thumbnail& record);        // 42

    // Parameter table (codes that take no instance, or optionally one).
    std::uint32_t ParameterCount();                                       // 4
    std::optional<std::string> ParameterName(std::uint32_t index);       // 5
    std::optional<std::uint32_t> FindParameter(const std::string& name);  // by name, via 4 and 5
    std::vector<std::string> ParameterNames();
    ffgl::Value ParameterDefault(std::uint32_t index);                    // 6, raw
    float ParameterDefaultFloat(std::uint32_t index);                     // 6
    std::optional<std::string> ParameterDefaultText(std::uint32_t index); // 6, text parameters
    ffgl::Value ParameterType(std::uint32_t index);                       // 15
    std::optional<ParameterRange> Range(std::uint32_t index);             // 41
    ffgl::Value ParameterUsage(std::uint32_t index);                      // 32
    ffgl::Value ParameterVisibility(std::uint32_t index, void* instance = nullptr);  // 45
    ffgl::Value ElementCount(std::uint32_t index, void* instance = nullptr);         // 31
    std::optional<std::string> ElementName(std::uint32_t index, std::uint32_t element,
                                           void* instance = nullptr);               // 35
    float ElementValue(std::uint32_t index, std::uint32_t element, void* instance = nullptr);  // 36
    // 50: an empty string means no group; nullopt means the request failed.
    std::optional<std::string> ParameterGroup(std::uint32_t index, std::uint32_t maxBytes = 256);

    // A string request (50, 51): the host zeroes the buffer, the plugin writes at most
    // maxBytes without a terminator. Throws HostError if the plugin writes past maxBytes.
    std::optional<std::string> StringRequest(std::uint32_t code, std::uint32_t index,
                                             void* instance, std::uint32_t maxBytes);

private:
    PluginLibrary() = default;

    std::string path_;
    void* handle_ = nullptr;
    ffgl::PlugMainFn plugMain_ = nullptr;
    ffgl::SetLogCallbackFn setLogCallback_ = nullptr;
    bool stateChecking_ = true;
    bool checkEveryCall_ = false;
    std::vector<std::string> violations_;
    CallObserver callObserver_;
};

// Texts returned as char* by the plugin (5, 7, 9 for text, 35): null, and the failure number
// some plugins answer instead, are nullopt.
std::optional<std::string> TextFromValue(ffgl::Value value);

}  // namespace zelto::host
