/*
 * Turns each host request into work on one process-wide plugin: a registered description (made
 * lazily when a provider registered it), a parameter prototype created on first need, and the list
 * of live instances whose addresses serve as the host's handles. Dispatch wraps DispatchUnguarded,
 * which answers the requests that need no instance first, then looks the handle up in the live
 * list and fails any request on an unknown handle. Parameter metadata comes from the prototype's
 * table, while values go to the instance. Registration must come before the first request;
 * kDeinitialise drops only the prototype, which the next request that needs it recreates.
 */
#include "sdk/plugin_dispatch.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <exception>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "sdk/gl_loader.h"
#include "sdk/log.h"

namespace ffglex {
namespace {

using ffgl::kFailure;
using ffgl::kSuccess;
using ffgl::Value;

// Process-wide plugin state. The host makes every request from its render thread.
struct DispatchState {
    // Copied in by RegisterPlugin, or filled from `describe` by Description() on first use.
    PluginDescription description{};
    bool registered = false;
    PluginDescription (*describe)() = nullptr;  // makes `description` on first need, then null
    std::unique_ptr<CFFGLPlugin> prototype;
    // Raw pointers owned through this list: added only after a successful InitGL in Instantiate,
    // removed and deleted in Deinstantiate. A handle is valid only while its pointer is here.
    std::vector<CFFGLPlugin*> instances;
    std::string displayText;  // backs the char* answer of the display-text request
};

// A function-local static, so the state is built on the first call and not during static
// initialisation; a registration run from another file's static initialiser therefore finds it
// ready.
DispatchState& State() {
    static DispatchState state;
    return state;
}

// The registered description, made now if a provider registered it; null when none is.
const PluginDescription* Description() {
    DispatchState& state = State();
    if (!state.registered) return nullptr;
    if (state.describe != nullptr) {
        // A provider that throws is not called again at every request: the plugin then answers
        // as one that registered nothing.
        PluginDescription (*describe)() = state.describe;
        state.describe = nullptr;
        // Clearing `registered` while the provider runs also makes any request made from inside it
        // see no plugin, so the provider is not called again.
        state.registered = false;
        state.description = describe();
        state.registered = true;
    }
    return &state.description;
}

// Picks prototypeFactory only for the prototype and only when it is set, otherwise factory. A
// failing factory may still have set `created`; that object is deleted here (deleting null does
// nothing), so the caller gets a live object or null.
CFFGLPlugin* CreateThroughFactory(bool prototype) {
    const PluginDescription* description = Description();
    if (description == nullptr) return nullptr;
    auto* factory = prototype && description->prototypeFactory != nullptr ? description->prototypeFactory
                                                                           : description->factory;
    if (factory == nullptr) return nullptr;
    CFFGLPlugin* created = nullptr;
    if (factory(&created) != kSuccess) {
        delete created;
        return nullptr;
    }
    return created;
}

// Lazy: the first caller creates it. If creation fails the pointer stays null, and every later
// call tries the factory again.
CFFGLPlugin* Prototype() {
    DispatchState& state = State();
    if (!state.prototype) state.prototype.reset(CreateThroughFactory(/*prototype=*/true));
    return state.prototype.get();
}

// The instance behind a handle, or null for a null or unknown handle.
CFFGLPlugin* LiveInstance(void* handle) {
    if (handle == nullptr) return nullptr;
    auto& instances = State().instances;
    // A linear search by address, so a handle that was never issued or was already released is not
    // dereferenced.
    auto it = std::find(instances.begin(), instances.end(), static_cast<CFFGLPlugin*>(handle));
    return it != instances.end() ? *it : nullptr;
}

// The table a parameter query reads: the instance's when the request carries one.
const CFFGLPluginManager* TableFor(void* handle) {
    if (CFFGLPlugin* instance = LiveInstance(handle)) return instance;
    return Prototype();
}

Value PointerValue(const void* pointer) { return ffgl::FromPointer(pointer); }

// Copies at most maxBytes bytes and writes no terminating zero: "blur" into maxBytes 3 copies
// "blu". A null buffer is accepted only with maxBytes 0, which copies nothing and succeeds.
Value CopyString(const ffgl::StringRequest* request, const std::string& text) {
    if (request == nullptr || (request->buffer == nullptr && request->maxBytes > 0)) return kFailure;
    const std::size_t count = std::min<std::size_t>(text.size(), request->maxBytes);
    if (count > 0) std::memcpy(request->buffer, text.data(), count);
    return kSuccess;
}

// Answers 1 or 0 for flags and a count for the input limits; an unknown code, or a missing
// prototype, answers 0.
Value Capability(Value code) {
    switch (code) {
        case ffgl::kCapSetTime: return 1;
        case ffgl::kCapMinimumInputFrames:
        case ffgl::kCapMaximumInputFrames: {
            const CFFGLPluginManager* table = Prototype();
            if (table == nullptr) return 0;
            return code == ffgl::kCapMinimumInputFrames ? table->GetMinInputs()
                                                        : table->GetMaxInputs();
        }
        case ffgl::kCapTopLeftTextureOrientation: {
            const CFFGLPlugin* prototype = Prototype();
            return prototype != nullptr && prototype->SupportsTopLeftTextureOrientation() ? 1 : 0;
        }
        default: return 0;
    }
}

// Every parameter except buffers is first set to the prototype's default through the instance's
// own setters, with text and file parameters getting the empty string; then GL is loaded and
// InitGL runs. Any failure returns kFailure and the unique_ptr deletes the instance, so it never
// enters the live list.
Value Instantiate(const ffgl::Viewport* viewport) {
    if (viewport == nullptr) return kFailure;
    CFFGLPlugin* prototype = Prototype();
    if (prototype == nullptr) return kFailure;
    std::unique_ptr<CFFGLPlugin> instance(CreateThroughFactory(/*prototype=*/false));
    if (!instance) return kFailure;
    for (unsigned i = 0; i < prototype->GetNumParams(); ++i) {
        const ffglqs::Param* param = prototype->ParamAt(i);
        if (param->GetType() == ffgl::kTypeBuffer) continue;  // its bins start at 0
        const bool text = param->GetType() == ffgl::kTypeText || param->GetType() == ffgl::kTypeFile;
        const Value result = text ? instance->SetTextParameter(i, "")
                                  : instance->SetFloatParameter(i, param->GetDefault());
        if (result != kSuccess) return kFailure;
    }
    if (!EnsureGlLoaded()) return kFailure;
    if (instance->InitGL(*viewport) != kSuccess) return kFailure;
    // Only now is the address published; it becomes the handle the host passes back with later
    // requests.
    State().instances.push_back(instance.get());
    return PointerValue(instance.release());
}

// Disconnects first when connected, then runs DeInitGL, then leaves the live list before deletion,
// so a later request with this handle fails in LiveInstance. The results of Disconnect and
// DeInitGL are ignored, and release always answers success.
Value Deinstantiate(CFFGLPlugin* instance) {
    if (instance->IsConnected()) instance->Disconnect();
    instance->DeInitGL();
    auto& instances = State().instances;
    instances.erase(std::remove(instances.begin(), instances.end(), instance), instances.end());
    delete instance;
    return kSuccess;
}

Value ParameterEvents(ffgl::ParameterEventsRecord* record, CFFGLPlugin* instance) {
    if (record == nullptr) return kFailure;
    instance->ParameterEventsHook();
    record->count = 0;  // this plugin never raises parameter events
    return kSuccess;
}

// Requests the host expects a pointer from: they fail as null rather than as the failure value.
bool AnswersWithPointer(std::uint32_t code) {
    switch (code) {
        case ffgl::kGetInfo:
        case ffgl::kGetExtendedInfo:
        case ffgl::kGetParameterName:
        case ffgl::kGetParameterDisplay:
        case ffgl::kGetPluginShortName:
        case ffgl::kGetElementName:
        case ffgl::kGetFileExtension: return true;
        default: return false;
    }
}

// The parameter a parameter query names: by the index it carries, or in the record it points to,
// in the prototype's table; the requests a host may make of one instance read that instance's.
const ffglqs::Param* QueriedParam(std::uint32_t code, Value input, void* handle) {
    // These four may be asked with an instance handle. With no handle or an unknown one, TableFor
    // falls back to the prototype.
    const bool instanceTable = code == ffgl::kGetParameterVisibility || code == ffgl::kGetNumElements ||
                               code == ffgl::kGetElementName || code == ffgl::kGetElementDefault;
    const CFFGLPluginManager* table = instanceTable ? TableFor(handle) : Prototype();
    if (table == nullptr) return nullptr;
    switch (code) {
        case ffgl::kGetElementName:
        case ffgl::kGetElementDefault: {
            const auto* reference = ffgl::ToPointer<const ffgl::ElementReference>(input);
            return reference != nullptr ? table->ParamAt(reference->parameterIndex) : nullptr;
        }
        case ffgl::kGetRange: {
            const auto* range = ffgl::ToPointer<const ffgl::RangeRecord>(input);
            return range != nullptr ? table->ParamAt(range->index) : nullptr;
        }
        case ffgl::kGetParameterGroup: {
            const auto* request = ffgl::ToPointer<const ffgl::StringRequest>(input);
            return request != nullptr ? table->ParamAt(request->index) : nullptr;
        }
        // Every other parameter query carries the index itself in `input`, and ParamAt turns an
        // out-of-range index into null.
        default: return table->ParamAt(static_cast<unsigned>(input));
    }
}

// Every query about one parameter: the parameter is found once, and a query about none fails.
Value ParameterQuery(std::uint32_t code, Value input, void* handle) {
    const ffglqs::Param* param = QueriedParam(code, input, handle);
    // For index 99 of a 3-parameter table, kGetParameterName answers 0 (null) while
    // kGetParameterType answers kFailure.
    if (param == nullptr) return AnswersWithPointer(code) ? 0 : kFailure;
    switch (code) {
        case ffgl::kGetParameterName: return PointerValue(param->GetName().c_str());
        case ffgl::kGetParameterDefault: return ffgl::FromFloat(param->GetDefault());
        case ffgl::kGetParameterType: return static_cast<Value>(param->GetType());
        case ffgl::kGetParameterUsage: return static_cast<Value>(param->Usage());
        case ffgl::kGetParameterVisibility: return 1;
        case ffgl::kGetNumElements: return static_cast<Value>(param->ElementCount());
        case ffgl::kGetElementName:
            // QueriedParam already returned null for a null reference, which is why the reference
            // is read here without a check.
            return PointerValue(param->ElementName(ffgl::ToPointer<const ffgl::ElementReference>(input)->elementIndex));
        case ffgl::kGetElementDefault: {
            float value = 0.f;
            const unsigned element = ffgl::ToPointer<const ffgl::ElementReference>(input)->elementIndex;
            return param->ElementValue(element, value) ? ffgl::FromFloat(value) : kFailure;
        }
        case ffgl::kGetRange: {
            // The host's range record is written in place and receives min and max.
            auto* range = ffgl::ToPointer<ffgl::RangeRecord>(input);
            range->min = param->Min();
            range->max = param->Max();
            return kSuccess;
        }
        case ffgl::kGetParameterGroup:  // no groups
            return CopyString(ffgl::ToPointer<const ffgl::StringRequest>(input), std::string());
        default: return 0;  // file extensions and element separators: none
    }
}

// Answers a request with no exception handling. Dispatch is its only caller and catches anything
// thrown here.
Value DispatchUnguarded(std::uint32_t code, Value input, void* handle) {
    DispatchState& state = State();
    // The input read as a plain number, for the requests whose input is an index or a rate rather
    // than a pointer.
    const unsigned index = static_cast<unsigned>(input);

    // Requests that need no instance.
    switch (code) {
        case ffgl::kGetInfo: {
            const PluginDescription* description = Description();
            return description != nullptr ? PointerValue(&description->info) : 0;
        }
        case ffgl::kGetExtendedInfo: {
            const PluginDescription* description = Description();
            return description != nullptr ? PointerValue(&description->extendedInfo) : 0;
        }
        // Succeeds only when a prototype can be created, which also runs a provider's describe.
        case ffgl::kInitialise: return Prototype() != nullptr ? kSuccess : kFailure;
        case ffgl::kDeinitialise:
            // Drops only the prototype. Live instances stay, and the next request that needs the
            // prototype creates a new one.
            state.prototype.reset();
            return kSuccess;
        case ffgl::kGetPluginCaps: return Capability(input);
        case ffgl::kGetNumParameters: {
            const CFFGLPluginManager* table = Prototype();
            return table != nullptr ? table->GetNumParams() : kFailure;
        }
        case ffgl::kGetParameterName:
        case ffgl::kGetParameterDefault:
        case ffgl::kGetParameterType:
        case ffgl::kGetParameterUsage:
        case ffgl::kGetParameterVisibility:
        case ffgl::kGetNumElements:
        case ffgl::kGetElementName:
        case ffgl::kGetElementDefault:
        case ffgl::kGetRange:
        case ffgl::kGetNumFileExtensions:
        case ffgl::kGetNumElementSeparators:
        case ffgl::kGetParameterGroup: return ParameterQuery(code, input, handle);
        case ffgl::kGetFileExtension: return 0;  // no file parameters: no extensions
        case ffgl::kGetElementSeparator: return kFailure;  // no option list has separators
        case ffgl::kGetPluginShortName: {
            const CFFGLPlugin* prototype = Prototype();
            // PrototypeQueryHook is non-const, hence the const_cast; its default returns null, so
            // the answer is null.
            return prototype != nullptr ? PointerValue(const_cast<CFFGLPlugin*>(prototype)->PrototypeQueryHook()) : 0;
        }
        case ffgl::kGetThumbnail: return kFailure;
        case ffgl::kInstantiateGL: return Instantiate(ffgl::ToPointer<const ffgl::Viewport>(input));
        default: break;
    }

    // Requests on an instance.
    CFFGLPlugin* instance = LiveInstance(handle);
    if (instance == nullptr) return kFailure;
    switch (code) {
        case ffgl::kDeinstantiateGL: return Deinstantiate(instance);
        case ffgl::kProcessOpenGL: {
            const auto* frame = ffgl::ToPointer<const ffgl::ProcessFrame>(input);
            return frame != nullptr ? instance->ProcessOpenGL(*frame) : kFailure;
        }
        case ffgl::kSetParameter: {
            const auto* record = ffgl::ToPointer<const ffgl::SetParameterRecord>(input);
            const CFFGLPluginManager* table = Prototype();
            if (record == nullptr || table == nullptr) return kFailure;
            // The type comes from the prototype's table, not the instance's. A text or file
            // parameter takes `value` as a char pointer; any other takes it as a float.
            const ffglqs::Param* param = table->ParamAt(record->index);
            if (param == nullptr) return kFailure;
            if (param->GetType() == ffgl::kTypeText || param->GetType() == ffgl::kTypeFile)
                return instance->SetTextParameter(record->index,
                                                  ffgl::ToPointer<const char>(record->value));
            return instance->SetFloatParameter(record->index, ffgl::ToFloat(record->value));
        }
        case ffgl::kGetParameter: {
            const ffglqs::Param* param = instance->ParamAt(index);
            if (param == nullptr) return kFailure;
            if (param->GetType() == ffgl::kTypeText || param->GetType() == ffgl::kTypeFile)
                return PointerValue(instance->GetTextParameter(index));
            return ffgl::FromFloat(instance->GetFloatParameter(index));
        }
        case ffgl::kGetParameterDisplay: {
            if (instance->ParamAt(index) == nullptr) return 0;
            // Kept in the shared state so the returned pointer stays valid until the next display
            // request replaces the text.
            state.displayText = instance->GetParameterDisplay(index);
            return PointerValue(state.displayText.c_str());
        }
        case ffgl::kGetParameterDisplayName: {
            const auto* request = ffgl::ToPointer<const ffgl::StringRequest>(input);
            const ffglqs::Param* param = request != nullptr ? instance->ParamAt(request->index) : nullptr;
            return param != nullptr ? CopyString(request, param->GetDisplayName()) : kFailure;
        }
        case ffgl::kSetTime: {
            const auto* seconds = ffgl::ToPointer<const double>(input);
            return seconds != nullptr ? instance->SetTime(*seconds) : kFailure;
        }
        case ffgl::kSetBeatInfo: {
            const auto* beat = ffgl::ToPointer<const ffgl::BeatInfo>(input);
            return beat != nullptr ? instance->SetBeatInfo(beat->bpm, beat->barPhase) : kFailure;
        }
        case ffgl::kSetHostInfo: {
            const auto* host = ffgl::ToPointer<const ffgl::HostInfo>(input);
            return host != nullptr ? instance->SetHostInfo(host->name, host->version) : kFailure;
        }
        // The sample rate travels as the number itself.
        case ffgl::kSetSampleRate: return instance->SetSampleRate(index);
        case ffgl::kConnect: return instance->Connect();
        case ffgl::kDisconnect: return instance->Disconnect();
        case ffgl::kResize: {
            const auto* viewport = ffgl::ToPointer<const ffgl::Viewport>(input);
            return viewport != nullptr ? instance->Resize(*viewport) : kFailure;
        }
        case ffgl::kGetInputStatus: return instance->GetInputStatus(index);
        case ffgl::kGetParameterEvents:
            return ParameterEvents(ffgl::ToPointer<ffgl::ParameterEventsRecord>(input), instance);
        case ffgl::kSetElementValue: {
            const auto* record = ffgl::ToPointer<const ffgl::SetElementValueRecord>(input);
            ffglqs::Param* param = record != nullptr ? instance->ParamAt(record->parameterIndex) : nullptr;
            if (param == nullptr) return kFailure;
            // The parameter's SetElementValue decides whether the element index and the value are
            // accepted.
            return param->SetElementValue(record->elementIndex, ffgl::ToFloat(record->value))
                       ? kSuccess
                       : kFailure;
        }
        case ffgl::kEnablePluginCap:
            // Only top-left orientation could be enabled, and this plugin does not offer it.
            return kFailure;
        default: return kFailure;
    }
}

}  // namespace

// Replaces any earlier registration, including a pending provider. A prototype that already exists
// is not reset.
void RegisterPlugin(const PluginDescription& description) {
    State().description = description;
    State().describe = nullptr;
    State().registered = true;
}

// The description stays empty until describe runs; a null provider leaves nothing registered.
void RegisterPluginProvider(PluginDescription (*describe)()) {
    State().description = PluginDescription{};
    State().describe = describe;
    State().registered = describe != nullptr;
}

namespace {

// The first exception the boundary swallows goes to the host's log (the SDK log when the host
// gave none), so a fault is seen; later ones are not repeated every frame.
void LogSwallowedOnce(std::uint32_t functionCode, const char* what) {
    // exchange lets exactly one caller through, across threads; every later call returns at once.
    static std::atomic<bool> logged{false};
    if (logged.exchange(true)) return;
    // snprintf truncates a longer message to 255 characters plus the terminator.
    char message[256];
    std::snprintf(message, sizeof message, "request %u failed with an exception: %s",
                  static_cast<unsigned>(functionCode), what);
    LogToHost(message);
}

}  // namespace

// Every request runs inside try. The nested rethrow sorts the exception so that its message, when
// it has one, reaches the log.
Value Dispatch(std::uint32_t functionCode, Value input, void* instance) {
    try {
        return DispatchUnguarded(functionCode, input, instance);
    } catch (...) {
        try {
            throw;
        } catch (const std::exception& error) {
            LogSwallowedOnce(functionCode, error.what());
        } catch (...) {
            LogSwallowedOnce(functionCode, "unknown exception");
        }
        // Nothing may unwind into the host. Requests answered with a pointer fail as null.
        return AnswersWithPointer(functionCode) ? 0 : kFailure;
    }
}

std::string_view RegisteredPluginName() {
    const PluginDescription* description = Description();
    if (description == nullptr) return {};
    const char* name = description->info.name;
    std::size_t length = 0;
    while (length < sizeof description->info.name && name[length] != '\0') ++length;
    return std::string_view(name, length);
}

// Returns the prototype as it stands now, without creating it as Prototype() would.
const CFFGLPlugin* ParameterPrototype() { return State().prototype.get(); }
std::size_t LiveInstanceCount() { return State().instances.size(); }

}  // namespace ffglex
