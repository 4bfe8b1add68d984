// libFuzzer target for plugMain: drives the plugin module the way a careless or hostile host
// would, with every request that does no GL work: the plugin information, the parameter
// queries, parameter values, host data and capabilities, with garbage and null handles,
// out-of-range indices, NaN, infinite and huge values, and null record pointers.
//
// The instance requests get real handles too: two instances made once, at start-up, on a
// llvmpipe context (making one is GL work, so it is not fuzzed). Records are heap blocks of
// exactly their ABI size and string buffers exactly their announced size, so AddressSanitizer
// catches any read or write past what a host hands over.
//
// Input format, read front to back (missing bytes read as zero): per request, one byte picks
// the request from kRequests, one byte the handle (HandleKind), then the bytes that request's
// input needs. Run: tools/test-sanitizers.sh (docs/building.md shows how to replay a finding).
#include <GL/glew.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/gl_context.h"
#include "host/plugin_instance.h"
#include "host/plugin_library.h"
#include "sdk/ffgl_abi.h"

namespace {

using zelto::host::PluginInstance;
using zelto::host::PluginLibrary;

// Reads the fuzzer's bytes in order; past the end every read gives zeros.
class ByteReader {
public:
    ByteReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool AtEnd() const { return offset_ >= size_; }
    void Read(void* out, std::size_t count) {
        auto* bytes = static_cast<std::uint8_t*>(out);
        for (std::size_t i = 0; i < count; ++i) bytes[i] = offset_ < size_ ? data_[offset_++] : 0;
    }
    template <typename T>
    T Take() {
        T value{};
        Read(&value, sizeof value);
        return value;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t offset_ = 0;
};

// What the input value of a request is.
enum class Input {
    kNone,           // 0, 2, 4, 13, 21, 22, 33, 34
    kNumber,         // an index, capability or rate: 8 raw bytes, high half included
    kSetParameter,   // 8
    kElementRef,     // 35, 36, 44, 48
    kSetElement,     // 37
    kTime,           // 20: pointer to a double
    kBeat,           // 38
    kHostInfo,       // 39
    kRange,          // 41
    kThumbnail,      // 42
    kEvents,         // 46
    kStringRequest,  // 50, 51
};

// The answer's kind, for the checks every answer gets.
enum class Answer { kNumber, kText, kRecord };

struct Request {
    std::uint32_t code;
    Input input;
    Answer answer;
};

// Every request that needs no GL. 17, 18, 19 and 23 do GL work and are left out.
constexpr Request kRequests[] = {
    {ffgl::kGetInfo, Input::kNone, Answer::kRecord},
    {ffgl::kDeinitialise, Input::kNone, Answer::kNumber},
    {ffgl::kGetNumParameters, Input::kNone, Answer::kNumber},
    {ffgl::kGetParameterName, Input::kNumber, Answer::kText},
    {ffgl::kGetParameterDefault, Input::kNumber, Answer::kNumber},
    {ffgl::kGetParameterDisplay, Input::kNumber, Answer::kText},
    {ffgl::kSetParameter, Input::kSetParameter, Answer::kNumber},
    {ffgl::kGetParameter, Input::kNumber, Answer::kNumber},
    {ffgl::kGetPluginCaps, Input::kNumber, Answer::kNumber},
    {ffgl::kGetExtendedInfo, Input::kNone, Answer::kRecord},
    {ffgl::kGetParameterType, Input::kNumber, Answer::kNumber},
    {ffgl::kGetInputStatus, Input::kNumber, Answer::kNumber},
    {ffgl::kSetTime, Input::kTime, Answer::kNumber},
    {ffgl::kConnect, Input::kNone, Answer::kNumber},
    {ffgl::kDisconnect, Input::kNone, Answer::kNumber},
    {ffgl::kGetNumElements, Input::kNumber, Answer::kNumber},
    {ffgl::kGetParameterUsage, Input::kNumber, Answer::kNumber},
    {ffgl::kGetPluginShortName, Input::kNone, Answer::kText},
    {ffgl::kInitialise, Input::kNone, Answer::kNumber},
    {ffgl::kGetElementName, Input::kElementRef, Answer::kText},
    {ffgl::kGetElementDefault, Input::kElementRef, Answer::kNumber},
    {ffgl::kSetElementValue, Input::kSetElement, Answer::kNumber},
    {ffgl::kSetBeatInfo, Input::kBeat, Answer::kNumber},
    {ffgl::kSetHostInfo, Input::kHostInfo, Answer::kNumber},
    {ffgl::kSetSampleRate, Input::kNumber, Answer::kNumber},
    {ffgl::kGetRange, Input::kRange, Answer::kNumber},
    {ffgl::kGetThumbnail, Input::kThumbnail, Answer::kNumber},
    {ffgl::kGetNumFileExtensions, Input::kNumber, Answer::kNumber},
    {ffgl::kGetFileExtension, Input::kElementRef, Answer::kText},
    {ffgl::kGetParameterVisibility, Input::kNumber, Answer::kNumber},
    {ffgl::kGetParameterEvents, Input::kEvents, Answer::kNumber},
    {ffgl::kGetNumElementSeparators, Input::kNumber, Answer::kNumber},
    {ffgl::kGetElementSeparator, Input::kElementRef, Answer::kNumber},
    {ffgl::kEnablePluginCap, Input::kNumber, Answer::kNumber},
    {ffgl::kGetParameterGroup, Input::kStringRequest, Answer::kNumber},
    {ffgl::kGetParameterDisplayName, Input::kStringRequest, Answer::kNumber},
};
constexpr std::size_t kRequestCount = sizeof kRequests / sizeof kRequests[0];

enum class HandleKind : std::uint8_t {
    kNull,
    kFirstInstance,
    kSecondInstance,
    kGarbage,        // 8 bytes from the input
    kFreedInstance,  // a handle that was live once and was released
    kCount,
};

// Longest text a string request may announce; longer ones gain nothing.
constexpr std::uint32_t kMaxStringBytes = 300;
constexpr std::uint32_t kMaxEvents = 64;

struct Session {
    std::unique_ptr<PluginLibrary> library;
    std::vector<PluginInstance> instances;
    void* freedHandle = nullptr;
    // Each parameter's default, so every input starts from the same values.
    std::vector<float> defaults;
};
Session* gSession = nullptr;

[[noreturn]] void Fail(const char* what, std::uint32_t code) {
    std::fprintf(stderr, "plugmain_fuzzer: code %u: %s\n", code, what);
    std::abort();
}

// A block of exactly `size` bytes filled from the input, so reads past it are caught.
std::unique_ptr<std::uint8_t[]> Record(ByteReader& reader, std::size_t size) {
    std::unique_ptr<std::uint8_t[]> block(new std::uint8_t[size]);
    reader.Read(block.get(), size);
    return block;
}

// A NUL-terminated text of up to 31 input bytes, or none.
std::optional<std::string> Text(ByteReader& reader) {
    const auto length = reader.Take<std::uint8_t>();
    if (length >= 32) return std::nullopt;
    std::string text(length, '\0');
    reader.Read(text.data(), length);
    return text;
}

void* PickHandle(ByteReader& reader) {
    switch (static_cast<HandleKind>(reader.Take<std::uint8_t>() % static_cast<int>(HandleKind::kCount))) {
        case HandleKind::kNull: return nullptr;
        case HandleKind::kFirstInstance: return gSession->instances[0].Handle();
        case HandleKind::kSecondInstance: return gSession->instances[1].Handle();
        case HandleKind::kGarbage: return reinterpret_cast<void*>(reader.Take<std::uintptr_t>());
        default: return gSession->freedHandle;
    }
}

// Every answer must be one a host can use: numbers with a zero upper half, texts readable to
// their terminator, records readable in full.
void CheckAnswer(const Request& request, ffgl::Value answer) {
    switch (request.answer) {
        case Answer::kNumber:
            if ((answer >> 32) != 0) Fail("number answer with a non-zero upper half", request.code);
            break;
        case Answer::kText:
            // An instance request without a live instance answers the failure value, also for
            // the display text (7); every other text request fails with a null pointer.
            if (request.code == ffgl::kGetParameterDisplay && answer == ffgl::kFailure) break;
            if (answer != 0) {
                volatile std::size_t length = std::strlen(ffgl::ToPointer<const char>(answer));
                (void)length;
            }
            break;
        case Answer::kRecord:
            if (answer == 0) break;
            if (request.code == ffgl::kGetInfo) {
                ffgl::PluginInfo info;
                std::memcpy(&info, ffgl::ToPointer<const void>(answer), sizeof info);
            } else {
                ffgl::PluginExtendedInfo info;
                std::memcpy(&info, ffgl::ToPointer<const void>(answer), sizeof info);
                if (info.description != nullptr) (void)std::strlen(info.description);
                if (info.about != nullptr) (void)std::strlen(info.about);
            }
            break;
    }
}

void RunRequest(ByteReader& reader) {
    const Request& request = kRequests[reader.Take<std::uint8_t>() % kRequestCount];
    void* handle = PickHandle(reader);
    // Storage that must outlive the call.
    std::unique_ptr<std::uint8_t[]> record;
    std::unique_ptr<char[]> buffer;
    std::unique_ptr<ffgl::ParameterEvent[]> events;
    std::optional<std::string> name, version;
    ffgl::Value input = 0;
    // Pointer inputs: a record filled from the input, or (3 times in 16) a null pointer.
    const auto pointerOrNull = [&](std::size_t size) -> ffgl::Value {
        if (reader.Take<std::uint8_t>() % 16 < 3) return 0;
        record = Record(reader, size);
        return ffgl::FromPointer(record.get());
    };
    switch (request.input) {
        case Input::kNone: input = reader.Take<std::uint8_t>() % 2 == 0 ? 0 : reader.Take<ffgl::Value>(); break;
        case Input::kNumber: input = reader.Take<ffgl::Value>(); break;
        // Korvo has no text parameters, so the value is always read as float bits (the high
        // half, garbage here, must be ignored).
        case Input::kSetParameter: input = pointerOrNull(sizeof(ffgl::SetParameterRecord)); break;
        case Input::kElementRef: input = pointerOrNull(sizeof(ffgl::ElementReference)); break;
        case Input::kSetElement: input = pointerOrNull(sizeof(ffgl::SetElementValueRecord)); break;
        case Input::kTime: input = pointerOrNull(sizeof(double)); break;
        case Input::kBeat: input = pointerOrNull(sizeof(ffgl::BeatInfo)); break;
        case Input::kRange: input = pointerOrNull(sizeof(ffgl::RangeRecord)); break;
        case Input::kThumbnail: {
            input = pointerOrNull(sizeof(ffgl::Thumbnail));
            // The pixel pointer stays null: a thumbnail the plugin filled would need a real size.
            if (record) std::memset(record.get() + offsetof(ffgl::Thumbnail, pixels), 0, sizeof(void*));
            break;
        }
        case Input::kHostInfo: {
            input = pointerOrNull(sizeof(ffgl::HostInfo));
            if (!record) break;
            name = Text(reader);
            version = Text(reader);
            ffgl::HostInfo info{name ? name->c_str() : nullptr, version ? version->c_str() : nullptr};
            std::memcpy(record.get(), &info, sizeof info);
            break;
        }
        case Input::kEvents: {
            input = pointerOrNull(sizeof(ffgl::ParameterEventsRecord));
            if (!record) break;
            ffgl::ParameterEventsRecord eventsRecord{};
            eventsRecord.count = reader.Take<std::uint8_t>() % (kMaxEvents + 1);
            if (reader.Take<std::uint8_t>() % 4 != 0) {
                events.reset(new ffgl::ParameterEvent[eventsRecord.count]);
                eventsRecord.events = events.get();
            }
            std::memcpy(record.get(), &eventsRecord, sizeof eventsRecord);
            break;
        }
        case Input::kStringRequest: {
            input = pointerOrNull(sizeof(ffgl::StringRequest));
            if (!record) break;
            ffgl::StringRequest stringRequest{};
            stringRequest.index = reader.Take<std::uint32_t>();
            stringRequest.maxBytes = reader.Take<std::uint16_t>() % (kMaxStringBytes + 1);
            // A null buffer with a non-zero size is a host error the plugin must refuse.
            if (reader.Take<std::uint8_t>() % 8 != 0) {
                buffer.reset(new char[stringRequest.maxBytes]);
                stringRequest.buffer = buffer.get();
            }
            std::memcpy(record.get(), &stringRequest, sizeof stringRequest);
            break;
        }
    }
    const ffgl::Value answer = gSession->library->Call(request.code, input, handle);
    CheckAnswer(request, answer);
    if (request.input == Input::kEvents && record && answer == ffgl::kSuccess) {
        ffgl::ParameterEventsRecord written;
        std::memcpy(&written, record.get(), sizeof written);
        if (written.count > kMaxEvents) Fail("more events written than the capacity", request.code);
    }
}

void StartSession() {
    // llvmpipe as a host gives it: an OpenGL 4.1 core context.
    setenv("MESA_GL_VERSION_OVERRIDE", "4.1", 0);
    setenv("MESA_GLSL_VERSION_OVERRIDE", "410", 0);
    zelto::host::GlContext::Shared().MakeCurrent();
    auto* session = new Session();
    session->library = PluginLibrary::Load(ZELTO_PLUGIN_PATH);
    for (int i = 0; i < 3; ++i) {
        auto instance = PluginInstance::Instantiate(*session->library, {0, 0, 64, 48});
        if (!instance) Fail("instantiation failed", ffgl::kInstantiateGL);
        session->instances.push_back(std::move(*instance));
    }
    session->freedHandle = session->instances.back().Handle();
    session->instances.back().Deinstantiate();
    session->instances.pop_back();
    const std::uint32_t count = session->library->ParameterCount();
    for (std::uint32_t i = 0; i < count; ++i) session->defaults.push_back(session->library->ParameterDefaultFloat(i));
    gSession = session;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    StartSession();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    for (PluginInstance& instance : gSession->instances)
        for (std::uint32_t i = 0; i < gSession->defaults.size(); ++i) instance.SetParameter(i, gSession->defaults[i]);
    ByteReader reader(data, size);
    while (!reader.AtEnd()) RunRequest(reader);
    // None of these requests may touch GL, so none may leave a GL error for the host.
    if (glGetError() != GL_NO_ERROR) Fail("a GL error left pending", 0);
    return 0;
}
