/*
 * Turns each host request the validator is about to make into a one-line text: the function code,
 * what its input value or record says, and which instance it targets. CallDescriber keeps a map
 * from instance handle to its state, which holds the ordinal given when Instantiated was called,
 * whether Released was called, a frame count and the last host time set. Instantiated must be
 * called before a request on that handle is described for it to show as '#n'. Describe reads the
 * records behind the input pointer, so it runs while the record the validator built is still
 * intact. Restart clears numbering between tests, and SetParameters lends the table used for names
 * and for telling text values from numbers.
 */
#include "tools/ffgl_validate/call_text.h"

#include <GL/glew.h>

#include <algorithm>
#include <cstring>

#include "host/gl_context.h"
#include "tools/ffgl_validate/texts.h"

namespace ffgl_validate {
namespace {

// At most this many bytes of a text are shown; the full length is still reported, and a longer
// text ends in an ellipsis.
constexpr std::size_t kShownTextBytes = 24;

std::string SizeOf(std::uint32_t width, std::uint32_t height) {
    // Width then height, e.g. 160 and 90 give '160x90'.
    return std::to_string(width) + "x" + std::to_string(height);
}

std::string ViewportText(const ffgl::Viewport& viewport) {
    std::string text = SizeOf(viewport.width, viewport.height);
    // The origin is shown only when it is off zero: a viewport at (0, 0) of 160x90 gives '160x90',
    // and one at (10, 20) gives '160x90 at (10, 20)'.
    if (viewport.x != 0 || viewport.y != 0) {
        text += " at (" + std::to_string(viewport.x) + ", " + std::to_string(viewport.y) + ")";
    }
    return text;
}

std::string QuotedText(const char* text) {
    // A null pointer is named rather than read.
    if (text == nullptr) return "a null text";
    // strlen reads to the terminator, so the text must end in one.
    const std::size_t length = std::strlen(text);
    std::string shown(text, std::min(length, kShownTextBytes));
    for (char& c : shown) {
        // Control bytes and every byte at or above 0x7F, so each byte of a multi-byte UTF-8
        // character too, become '?', which keeps the message printable on one line.
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) c = '?';
    }
    // A 30-byte text shows its first 24 bytes and then '...' inside the quotes, after 'a text of
    // 30 bytes'.
    return "a text of " + std::to_string(length) + " bytes \"" + shown + (length > kShownTextBytes ? "...\"" : "\"");
}

template <typename T>
const T& Record(ffgl::Value input) {
    // Reinterprets the input value as a pointer to T and returns a reference; callers check the
    // input for zero before calling, because nothing here does.
    return *ffgl::ToPointer<const T>(input);
}

// The requests whose input points at a record.
bool IsRecordCode(std::uint32_t code) {
    // InputText reads a record only for the codes listed here; any other code that is not handled
    // earlier is printed as a raw hex input instead.
    switch (code) {
        case ffgl::kSetParameter: case ffgl::kProcessOpenGL: case ffgl::kInstantiateGL: case ffgl::kSetTime:
        case ffgl::kResize: case ffgl::kSetElementValue: case ffgl::kSetBeatInfo: case ffgl::kSetHostInfo:
        case ffgl::kGetRange: case ffgl::kGetThumbnail: case ffgl::kGetParameterEvents: case ffgl::kGetElementName:
        case ffgl::kGetElementDefault: case ffgl::kGetFileExtension: case ffgl::kGetElementSeparator:
        case ffgl::kGetParameterGroup: case ffgl::kGetParameterDisplayName:
            return true;
        default: return false;
    }
}

// The requests a host makes on an instance: their text names it, a null one included.
bool TakesInstance(std::uint32_t code) {
    // When this is true, Describe appends the instance text even for a null handle, giving
    // 'instance null'; other codes name an instance only when one is passed.
    switch (code) {
        case ffgl::kGetParameterDisplay: case ffgl::kSetParameter: case ffgl::kGetParameter:
        case ffgl::kGetInputStatus: case ffgl::kProcessOpenGL: case ffgl::kDeinstantiateGL: case ffgl::kSetTime:
        case ffgl::kConnect: case ffgl::kDisconnect: case ffgl::kResize: case ffgl::kSetElementValue:
        case ffgl::kSetBeatInfo: case ffgl::kSetHostInfo: case ffgl::kSetSampleRate: case ffgl::kGetParameterEvents:
        case ffgl::kEnablePluginCap: case ffgl::kGetParameterDisplayName:
            return true;
        default: return false;
    }
}

std::string InputsText(const ffgl::ProcessFrame& frame) {
    // A zero count returns before the array pointer is looked at.
    if (frame.inputCount == 0) return "no input";
    std::string text = std::to_string(frame.inputCount) + (frame.inputCount == 1 ? " input" : " inputs");
    // A nonzero count with a null array is reported without indexing it.
    if (frame.inputs == nullptr) return text + " in a null array";
    text += ":";
    // Only the first 8 inputs are listed, whatever count a test sets, so the line stays bounded.
    for (std::uint32_t i = 0; i < frame.inputCount && i < 8; ++i) {
        const ffgl::TextureInfo* input = frame.inputs[i];
        text += i == 0 ? " " : ", ";
        if (input == nullptr) {
            text += "null";
            continue;
        }
        text += SizeOf(input->width, input->height);
        // The hardware size is shown only when it differs: a 160x90 image in a 256x128 texture
        // reads '160x90 in a 256x128 texture (texture 7)'.
        if (input->hardwareWidth != input->width || input->hardwareHeight != input->height) {
            text += " in a " + SizeOf(input->hardwareWidth, input->hardwareHeight) + " texture";
        }
        text += " (texture " + std::to_string(input->handle) + ")";
    }
    return text;
}

// The viewport the plugin is about to draw into, as the host has set it.
std::string CurrentViewport() {
    // glGetIntegerv needs a current context, so without one the viewport part is left out
    // entirely; the leading comma is inside the returned text, so an empty result joins cleanly.
    if (!zelto::host::GlContext::AnyCurrent()) return "";
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    // GL_VIEWPORT answers x, y, width and height in that order, which is the order used to build
    // the Viewport here.
    return ", viewport " + ViewportText({static_cast<std::uint32_t>(viewport[0]), static_cast<std::uint32_t>(viewport[1]),
                                         static_cast<std::uint32_t>(viewport[2]), static_cast<std::uint32_t>(viewport[3])});
}

}  // namespace

void CallDescriber::Instantiated(void* handle) {
    // made_ is pre-incremented, so ordinals start at 1; a null handle is not recorded. A handle
    // seen again gets a fresh ordinal and a fresh state, which replace its old entry.
    if (handle != nullptr) instances_[handle] = InstanceState{++made_, false, 0, std::nullopt};
}

void CallDescriber::Released(void* handle) {
    const auto found = instances_.find(handle);
    // The entry is only marked, not erased, so later requests on a released handle still show
    // 'released instance #n'; an unknown handle is ignored.
    if (found != instances_.end()) found->second.released = true;
}

void CallDescriber::Restart() {
    // Clearing also drops frame counts and host times, so the next test's first instance is #1
    // again with no host time.
    instances_.clear();
    made_ = 0;
}

std::string CallDescriber::InstanceText(void* instance) const {
    if (instance == nullptr) return "instance null";
    const auto found = instances_.find(instance);
    // A handle the describer was never told about is shown by its address.
    if (found == instances_.end()) return "instance " + Hex(reinterpret_cast<std::uintptr_t>(instance)) + " (not one it made)";
    return std::string(found->second.released ? "released instance #" : "instance #") +
           std::to_string(found->second.ordinal);
}

std::string CallDescriber::ParameterText(std::uint64_t index) const {
    // Without a table, only the index can be given.
    if (parameters_ == nullptr) return "parameter " + std::to_string(index);
    if (index >= parameters_->size()) {
        // An index past the table's end is flagged: index 9 with 4 parameters gives 'index 9 (past
        // the table of 4)'.
        return "index " + std::to_string(index) + " (past the table of " + std::to_string(parameters_->size()) + ")";
    }
    return "parameter " + std::to_string(index) + " '" + (*parameters_)[index].name + "'";
}

std::string CallDescriber::ValueText(std::uint64_t index, ffgl::Value value) const {
    // The value is read as a char pointer only for an in-range parameter whose entry is marked
    // text. Every other case, including having no table, reads it as a float, so a pointer is
    // never formed from a number.
    const bool text = parameters_ != nullptr && index < parameters_->size() && (*parameters_)[index].text;
    return text ? QuotedText(ffgl::ToPointer<const char>(value)) : FloatText(ffgl::ToFloat(value));
}

std::string CallDescriber::InputText(std::uint32_t code, ffgl::Value input) const {
    // Codes whose input is a bare number (a parameter index, a capability, an input index or a
    // rate) are shown from the value itself. Codes with no meaningful input give empty text, so
    // Describe adds nothing for them.
    switch (code) {
        case ffgl::kGetParameterName: case ffgl::kGetParameterDefault: case ffgl::kGetParameterDisplay:
        case ffgl::kGetParameter: case ffgl::kGetParameterType: case ffgl::kGetNumElements:
        case ffgl::kGetParameterUsage: case ffgl::kGetParameterVisibility: case ffgl::kGetNumFileExtensions:
        case ffgl::kGetNumElementSeparators:
            return ParameterText(input);
        case ffgl::kGetPluginCaps: case ffgl::kEnablePluginCap: return "capability " + std::to_string(input);
        case ffgl::kGetInputStatus: return "input " + std::to_string(input);
        case ffgl::kSetSampleRate: return "rate " + std::to_string(input);
        case ffgl::kGetInfo: case ffgl::kDeinitialise: case ffgl::kGetNumParameters: case ffgl::kGetExtendedInfo:
        case ffgl::kDeinstantiateGL: case ffgl::kConnect: case ffgl::kDisconnect: case ffgl::kGetPluginShortName:
        case ffgl::kInitialise:
            return "";
        default: break;
    }
    // A code not listed above that is not a record code has its raw input printed in hex without
    // being read.
    if (!IsRecordCode(code)) return "input " + Hex(input);
    // A null record pointer is reported rather than dereferenced.
    if (input == 0) return "a null record";
    switch (code) {
        case ffgl::kSetParameter: {
            const auto& set = Record<ffgl::SetParameterRecord>(input);
            // The value is shown according to the parameter's kind, through ValueText.
            return ParameterText(set.index) + " = " + ValueText(set.index, set.value);
        }
        case ffgl::kInstantiateGL: return "at " + ViewportText(Record<ffgl::Viewport>(input));
        case ffgl::kResize: return "to " + ViewportText(Record<ffgl::Viewport>(input));
        // The SetTime record is a bare double of seconds.
        case ffgl::kSetTime: return "host time " + FloatText(Record<double>(input)) + " s";
        case ffgl::kSetBeatInfo: {
            const auto& beat = Record<ffgl::BeatInfo>(input);
            return "tempo " + FloatText(beat.bpm) + " bpm, bar phase " + FloatText(beat.barPhase);
        }
        case ffgl::kSetHostInfo: {
            const auto& host = Record<ffgl::HostInfo>(input);
            return "host " + QuotedText(host.name) + ", version " + QuotedText(host.version);
        }
        case ffgl::kSetElementValue: {
            const auto& set = Record<ffgl::SetElementValueRecord>(input);
            // Element values are always shown as floats, whatever the parameter's kind.
            return ParameterText(set.parameterIndex) + " element " + std::to_string(set.elementIndex) + " = " +
                   FloatText(ffgl::ToFloat(set.value));
        }
        case ffgl::kGetRange: return ParameterText(Record<ffgl::RangeRecord>(input).index);
        case ffgl::kGetParameterGroup: case ffgl::kGetParameterDisplayName: {
            const auto& request = Record<ffgl::StringRequest>(input);
            return ParameterText(request.index) + ", up to " + std::to_string(request.maxBytes) + " bytes";
        }
        case ffgl::kGetParameterEvents: {
            const auto& events = Record<ffgl::ParameterEventsRecord>(input);
            // A null events array asks only for the count, so the count field is not shown.
            return events.events == nullptr ? "count only" : "room for " + std::to_string(events.count) + " events";
        }
        case ffgl::kGetThumbnail: {
            const auto& thumbnail = Record<ffgl::Thumbnail>(input);
            // A null pixel pointer marks a request for the size alone.
            return SizeOf(thumbnail.width, thumbnail.height) + (thumbnail.pixels == nullptr ? " (size query)" : "");
        }
        // Every remaining record code is read as an ElementReference, so a record code added to
        // IsRecordCode needs its own case above or it will be read this way.
        default: {  // 35, 36, 44, 48: an element of a parameter
            const auto& reference = Record<ffgl::ElementReference>(input);
            return ParameterText(reference.parameterIndex) + " element " + std::to_string(reference.elementIndex);
        }
    }
}

std::string CallDescriber::Describe(std::uint32_t code, ffgl::Value input, void* instance) {
    // The state is looked up once. It is null for a null or unknown handle, and then no frame
    // count or host time is kept or shown.
    const auto found = instance != nullptr ? instances_.find(instance) : instances_.end();
    InstanceState* state = found != instances_.end() ? &found->second : nullptr;
    std::string text = CodeText(code);
    // A frame request with a record is described entirely here and returns early, so InputText
    // never reads a ProcessFrame.
    if (code == ffgl::kProcessOpenGL && input != 0) {
        // The frame: which one of which instance, at what host time, fed what, drawn where.
        text += ", ";
        // The count advances on every Describe of a frame request for a known instance, so
        // describing the same call twice counts it twice.
        if (state != nullptr) text += "frame " + std::to_string(++state->frames) + " of ";
        text += InstanceText(instance);
        if (state != nullptr) {
            // The time shown is the last one this describer saw in a SetTime request for this
            // instance.
            text += state->hostTime ? " at host time " + FloatText(*state->hostTime) + " s" : " (no host time sent yet)";
        }
        return text + ", " + InputsText(Record<ffgl::ProcessFrame>(input)) + CurrentViewport();
    }
    // The time is stored when the SetTime request is described, so frame texts that follow for
    // this instance show it.
    if (code == ffgl::kSetTime && input != 0 && state != nullptr) state->hostTime = Record<double>(input);
    const std::string detail = InputText(code, input);
    if (!detail.empty()) text += ", " + detail;
    // The instance is named whenever one is passed, and for codes that take an instance even when
    // it is null.
    if (instance != nullptr || TakesInstance(code)) text += ", " + InstanceText(instance);
    return text;
}

}  // namespace ffgl_validate
