#include "host/plugin_library.h"

#include <cstring>

#include "host/gl_context.h"
#include "host/gl_state_check.h"
#include "host/host_error.h"
#include "host/library_loader.h"

namespace zelto::host {
namespace {

bool MayTouchGl(std::uint32_t code) {
    return code == ffgl::kProcessOpenGL || code == ffgl::kInstantiateGL ||
           code == ffgl::kDeinstantiateGL || code == ffgl::kResize;
}

std::string FixedText(const char* chars, std::size_t size) {
    std::size_t length = 0;
    while (length < size && chars[length] != '\0') ++length;
    return std::string(chars, length);
}

constexpr unsigned char kCanary = 0xA5;
constexpr std::size_t kCanaryBytes = 16;

}  // namespace

std::optional<std::string> TextFromValue(ffgl::Value value) {
    // Some plugins answer a text request they refuse with the failure number, not a null pointer.
    const char* text = ffgl::ToPointer<const char>(value);
    if (text == nullptr || value == ffgl::kFailure) return std::nullopt;
    return std::string(text);
}

std::unique_ptr<PluginLibrary> PluginLibrary::Load(const std::string& path) {
    std::string reason;
    void* handle = loader::Open(path, reason);
    if (handle == nullptr) throw HostError("cannot load plugin '" + path + "': " + reason);
    std::unique_ptr<PluginLibrary> library(new PluginLibrary());
    library->path_ = path;
    library->handle_ = handle;
    library->plugMain_ = reinterpret_cast<ffgl::PlugMainFn>(loader::Find(handle, "plugMain"));
    if (library->plugMain_ == nullptr) {
        throw HostError("plugin '" + path + "' does not export plugMain");
    }
    library->setLogCallback_ = reinterpret_cast<ffgl::SetLogCallbackFn>(loader::Find(handle, "SetLogCallback"));
    return library;
}

PluginLibrary::~PluginLibrary() {
    if (handle_ != nullptr) loader::Close(handle_);
}

void PluginLibrary::SetLogCallback(ffgl::LogFn log) const {
    if (setLogCallback_ != nullptr) setLogCallback_(log);
}

void* PluginLibrary::Symbol(const char* name) const { return loader::Find(handle_, name); }

ffgl::Value PluginLibrary::Call(std::uint32_t code, ffgl::Value input, void* instance) {
    if (callObserver_) callObserver_(code, input, instance);
    const bool check = stateChecking_ && (checkEveryCall_ || MayTouchGl(code)) && GlContext::AnyCurrent();
    if (!check) return plugMain_(code, input, instance);
    const GlStateCheck entry;
    const ffgl::Value result = plugMain_(code, input, instance);
    for (const std::string& violation : entry.Violations()) {
        violations_.push_back("code " + std::to_string(code) + ": " + violation);
    }
    return result;
}

void PluginLibrary::SetStateChecking(bool enabled, bool checkEveryCall) {
    stateChecking_ = enabled;
    checkEveryCall_ = checkEveryCall;
}

std::vector<std::string> PluginLibrary::TakeStateViolations() {
    std::vector<std::string> taken;
    taken.swap(violations_);
    return taken;
}

std::optional<PluginIdentity> PluginLibrary::Info() {
    const ffgl::Value answer = Call(ffgl::kGetInfo);
    const auto* record = ffgl::ToPointer<const ffgl::PluginInfo>(answer);
    if (record == nullptr || answer == ffgl::kFailure) return std::nullopt;
    PluginIdentity identity;
    identity.apiMajor = record->apiMajor;
    identity.apiMinor = record->apiMinor;
    identity.uniqueId = std::string(record->uniqueId, sizeof record->uniqueId);
    identity.name = FixedText(record->name, sizeof record->name);
    identity.pluginType = record->pluginType;
    return identity;
}

std::optional<PluginExtendedIdentity> PluginLibrary::ExtendedInfo() {
    const ffgl::Value answer = Call(ffgl::kGetExtendedInfo);
    const auto* record = ffgl::ToPointer<const ffgl::PluginExtendedInfo>(answer);
    if (record == nullptr || answer == ffgl::kFailure) return std::nullopt;
    PluginExtendedIdentity identity;
    identity.versionMajor = record->versionMajor;
    identity.versionMinor = record->versionMinor;
    identity.description = record->description != nullptr ? record->description : "";
    identity.about = record->about != nullptr ? record->about : "";
    identity.extendedDataSize = record->extendedDataSize;
    identity.extendedData = record->extendedData;
    return identity;
}

ffgl::Value PluginLibrary::Initialise() { return Call(ffgl::kInitialise); }
ffgl::Value PluginLibrary::Deinitialise() { return Call(ffgl::kDeinitialise); }
ffgl::Value PluginLibrary::Capability(std::uint32_t capability) {
    return Call(ffgl::kGetPluginCaps, capability);
}
ffgl::Value PluginLibrary::Thumbnail(ffgl::Thumbnail& record) {
    return Call(ffgl::kGetThumbnail, ffgl::FromPointer(&record));
}

std::uint32_t PluginLibrary::ParameterCount() {
    return static_cast<std::uint32_t>(Call(ffgl::kGetNumParameters));
}

std::optional<std::string> PluginLibrary::ParameterName(std::uint32_t index) {
    return TextFromValue(Call(ffgl::kGetParameterName, index));
}

std::optional<std::uint32_t> PluginLibrary::FindParameter(const std::string& name) {
    const std::uint32_t count = ParameterCount();
    if (count == ffgl::kFailure) return std::nullopt;
    for (std::uint32_t index = 0; index < count; ++index) {
        if (ParameterName(index) == name) return index;
    }
    return std::nullopt;
}

std::vector<std::string> PluginLibrary::ParameterNames() {
    std::vector<std::string> names;
    const std::uint32_t count = ParameterCount();
    if (count == ffgl::kFailure) return names;
    for (std::uint32_t index = 0; index < count; ++index) {
        names.push_back(ParameterName(index).value_or(""));
    }
    return names;
}

ffgl::Value PluginLibrary::ParameterDefault(std::uint32_t index) {
    return Call(ffgl::kGetParameterDefault, index);
}
float PluginLibrary::ParameterDefaultFloat(std::uint32_t index) {
    return ffgl::ToFloat(ParameterDefault(index));
}
std::optional<std::string> PluginLibrary::ParameterDefaultText(std::uint32_t index) {
    return TextFromValue(ParameterDefault(index));
}
ffgl::Value PluginLibrary::ParameterType(std::uint32_t index) {
    return Call(ffgl::kGetParameterType, index);
}

std::optional<ParameterRange> PluginLibrary::Range(std::uint32_t index) {
    ffgl::RangeRecord record{index, 0.0f, 0.0f};
    if (Call(ffgl::kGetRange, ffgl::FromPointer(&record)) != ffgl::kSuccess) return std::nullopt;
    return ParameterRange{record.min, record.max};
}

ffgl::Value PluginLibrary::ParameterUsage(std::uint32_t index) {
    return Call(ffgl::kGetParameterUsage, index);
}
ffgl::Value PluginLibrary::ParameterVisibility(std::uint32_t index, void* instance) {
    return Call(ffgl::kGetParameterVisibility, index, instance);
}
ffgl::Value PluginLibrary::ElementCount(std::uint32_t index, void* instance) {
    return Call(ffgl::kGetNumElements, index, instance);
}

std::optional<std::string> PluginLibrary::ElementName(std::uint32_t index, std::uint32_t element,
                                                      void* instance) {
    ffgl::ElementReference reference{index, element};
    return TextFromValue(Call(ffgl::kGetElementName, ffgl::FromPointer(&reference), instance));
}

float PluginLibrary::ElementValue(std::uint32_t index, std::uint32_t element, void* instance) {
    ffgl::ElementReference reference{index, element};
    return ffgl::ToFloat(Call(ffgl::kGetElementDefault, ffgl::FromPointer(&reference), instance));
}

std::optional<std::string> PluginLibrary::ParameterGroup(std::uint32_t index, std::uint32_t maxBytes) {
    return StringRequest(ffgl::kGetParameterGroup, index, nullptr, maxBytes);
}

std::optional<std::string> PluginLibrary::StringRequest(std::uint32_t code, std::uint32_t index,
                                                        void* instance, std::uint32_t maxBytes) {
    // Zeroed up to maxBytes as the host's part of the contract, then a canary that catches a
    // plugin copying more than it was allowed to.
    std::vector<char> buffer(std::size_t{maxBytes} + kCanaryBytes, 0);
    std::memset(buffer.data() + maxBytes, kCanary, kCanaryBytes);
    ffgl::StringRequest request{index, buffer.data(), maxBytes};
    const ffgl::Value result = Call(code, ffgl::FromPointer(&request), instance);
    for (std::size_t i = maxBytes; i < buffer.size(); ++i) {
        if (static_cast<unsigned char>(buffer[i]) != kCanary) {
            throw HostError("plugin wrote past the " + std::to_string(maxBytes) +
                            " bytes allowed by string request " + std::to_string(code));
        }
    }
    if (result != ffgl::kSuccess) return std::nullopt;
    return FixedText(buffer.data(), maxBytes);
}

}  // namespace zelto::host
