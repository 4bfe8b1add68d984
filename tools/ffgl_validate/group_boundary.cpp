// Boundary: what the plugin answers through plugMain, checked against the FFGL 2.x binary
// interface: identity, capabilities, the parameter table, every code answered or refused as
// it should be, null and stale instance handles, and initialise / deinitialise cycles.
// The GL state is checked after every call here, not only after the GL requests. What the
// standard leaves open is accepted: an empty or refused display name, no host time from a
// plugin that takes none, no parameter events from a plugin older than them. What no host
// does (indices past the parameter table, null handles where hosts pass their own, released
// handles) is probed in tests of its own, so that a crash there ends only that test: in the
// host profile what they find, a crash included, only warns.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <set>

#include "tools/ffgl_validate/groups.h"
#include "tools/ffgl_validate/validation_context.h"

namespace ffgl_validate {
namespace {

using zelto::host::PluginInstance;
using zelto::host::PluginLibrary;

// Every instance and stage in this file is made at this one size; ExpectRefused also builds its
// resize viewport from it.
constexpr RenderSize kSmall{64, 36};
// The seventeen type codes CheckParameter accepts. A parameter whose type is missing here is
// reported once and gets no usage, range, default or element checks, since those rules depend on
// the type.
constexpr std::uint32_t kKnownTypes[] = {
    ffgl::kTypeBoolean, ffgl::kTypeEvent,    ffgl::kTypeRed,  ffgl::kTypeGreen,      ffgl::kTypeBlue,
    ffgl::kTypeXPos,    ffgl::kTypeYPos,     ffgl::kTypeStandard, ffgl::kTypeOption, ffgl::kTypeBuffer,
    ffgl::kTypeInteger, ffgl::kTypeFile,     ffgl::kTypeText, ffgl::kTypeHue,        ffgl::kTypeSaturation,
    ffgl::kTypeBrightness, ffgl::kTypeAlpha};

// Only control bytes (below 0x20) and DEL count as unprintable. Bytes from 0x80 up pass, because
// the byte is compared as unsigned, so UTF-8 names are accepted. An empty string passes too, which
// is why callers test emptiness separately where a name is required.
bool Printable(const std::string& text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
    }
    return true;
}

// Builds the call text for a failure: the code's own text, a comma, then the detail, such as a
// parameter index and name or an element number.
std::string CallOn(std::uint32_t code, const std::string& detail) { return CodeText(code) + ", " + detail; }

// Each test calls this first, so the GL state is checked after every plugMain call it makes rather
// than only after the GL requests.
void CheckEveryCall(ValidationContext& context) { context.Library().SetStateChecking(true, true); }

// Reads the parameter names in index order, giving the list InitialiseCycles compares before and
// after each cycle.
std::vector<std::string> ParameterNames(PluginLibrary& library) {
    std::vector<std::string> names;
    const std::uint32_t count = library.ParameterCount();
    // A failure answer for the count yields an empty list rather than 0xFFFFFFFF reads. The
    // kMaxParameters cap bounds the loop whatever count is answered.
    for (std::uint32_t index = 0; count != ffgl::kFailure && index < count && index < kMaxParameters; ++index) {
        // A name that cannot be read becomes empty text rather than being skipped, so every later
        // name keeps its index and the list length still equals the count.
        names.push_back(ReadParameterName(library, index).value_or(NameField{}).text);
    }
    return names;
}

// A number result carries nothing in its upper 32 bits.
bool CheckNumber(ValidationContext& context, ffgl::Value value, std::uint32_t code, const std::string& detail) {
    // For example 0x0000000100000003 fails even though its low half, 3, would be a plausible
    // count.
    if ((value >> 32) == 0) return true;
    context.Fail("a number answer has its upper 32 bits set (" + Hex(value) + ")", CallOn(code, detail));
    return false;
}

void Info(ValidationContext& context) {
    CheckEveryCall(context);
    PluginLibrary& library = context.Library();
    const auto info = library.Info();
    // Nothing below can be read without the information record, so the test stops here.
    if (!info) return context.Fail("plugin information is a null pointer", CodeText(ffgl::kGetInfo));
    if (info->apiMajor != 2) {
        context.Fail("API major version " + std::to_string(info->apiMajor) + " (expected 2)", CodeText(ffgl::kGetInfo));
    }
    if (!Printable(info->uniqueId)) context.Fail("the unique ID holds unprintable bytes", CodeText(ffgl::kGetInfo));
    if (info->name.empty() || !Printable(info->name)) {
        context.Fail("the name is empty or holds unprintable bytes", CodeText(ffgl::kGetInfo));
    }
    // Types run 0, 1 and 2, with kMixer the highest, so anything above it is reported.
    if (info->pluginType > ffgl::kMixer) {
        context.Fail("plugin type " + std::to_string(info->pluginType) + " (expected 0, 1 or 2)", CodeText(ffgl::kGetInfo));
    }
    const auto extended = library.ExtendedInfo();
    // The version numbers noted at the end come from this record, so a null pointer ends the test.
    if (!extended) return context.Fail("extended information is a null pointer", CodeText(ffgl::kGetExtendedInfo));
    // Only a nonzero size with a null pointer is reported; a size of 0 with a null pointer is
    // accepted.
    if (extended->extendedDataSize > 0 && extended->extendedData == nullptr) {
        context.Fail("extended data of " + std::to_string(extended->extendedDataSize) + " bytes at a null pointer",
                     CodeText(ffgl::kGetExtendedInfo));
    }
    context.Note("'" + info->name + "' (" + info->uniqueId + "), API " + std::to_string(info->apiMajor) + "." +
                 std::to_string(info->apiMinor) + ", version " + std::to_string(extended->versionMajor) + "." +
                 std::to_string(extended->versionMinor));
}

void Capabilities(ValidationContext& context) {
    CheckEveryCall(context);
    PluginLibrary& library = context.Library();
    for (const std::uint32_t capability : {ffgl::kCapSetTime, ffgl::kCapTopLeftTextureOrientation}) {
        const ffgl::Value answer = library.Capability(capability);
        // These two capabilities are yes-or-no questions, so failure (0xFFFFFFFF) is reported here
        // as well as any other number.
        if (answer != 0 && answer != 1) {
            context.Fail("capability " + std::to_string(capability) + " answered " + Hex(answer) + " (expected 0 or 1)",
                         CallOn(ffgl::kGetPluginCaps, "capability " + std::to_string(capability)));
        }
    }
    const ffgl::Value minimum = library.Capability(ffgl::kCapMinimumInputFrames);
    const ffgl::Value maximum = library.Capability(ffgl::kCapMaximumInputFrames);
    // Upper-bit findings are reported but do not stop the test; the range check below still runs
    // on the raw answers.
    CheckNumber(context, minimum, ffgl::kGetPluginCaps, "capability 10");
    CheckNumber(context, maximum, ffgl::kGetPluginCaps, "capability 11");
    // A refused count, or a minimum above the maximum (say minimum 2, maximum 1), is reported once
    // with both values.
    if (minimum == ffgl::kFailure || maximum == ffgl::kFailure || minimum > maximum) {
        context.Fail("input counts: minimum " + Hex(minimum) + ", maximum " + Hex(maximum),
                     CallOn(ffgl::kGetPluginCaps, "capabilities 10 and 11"));
    }
    // The plugin type comes from the facts gathered for the whole run, not from the Info call made
    // in the info test.
    const std::uint32_t type = context.Facts().identity.pluginType;
    // A mixer needs at least 2 inputs, an effect 1, and a source 0, so a source with maximum 0
    // passes while an effect with maximum 0 fails.
    const ffgl::Value needed = type == ffgl::kMixer ? 2 : type == ffgl::kEffect ? 1 : 0;
    // A refused maximum was already reported above, so it is not reported again as too few.
    if (maximum != ffgl::kFailure && maximum < needed) {
        context.Fail("maximum inputs " + std::to_string(maximum) + " is too few for its plugin type",
                     CallOn(ffgl::kGetPluginCaps, "capability 11"));
    }
    // Capability numbers no version defines; either 0 (not supported) or failure counts as a
    // refusal.
    for (const std::uint32_t capability : {100u, 0xFFFFu, 0xFFFFFFFFu}) {
        const ffgl::Value answer = library.Capability(capability);
        if (answer != 0 && answer != ffgl::kFailure) {
            context.Fail("an unknown capability answered " + Hex(answer) + " (expected 0 or failure)",
                         CallOn(ffgl::kGetPluginCaps, "capability " + std::to_string(capability)));
        }
    }
    // Raw answers are noted even when refused, so a failure shows as 4294967295.
    context.Note("inputs " + std::to_string(minimum) + ".." + std::to_string(maximum));
}

void CheckOption(ValidationContext& context, const ParameterFacts& parameter, const std::string& detail) {
    PluginLibrary& library = context.Library();
    // The element count is asked afresh here rather than taken from the facts.
    const ffgl::Value elements = library.ElementCount(parameter.index);
    // Bailing out on a bad count also bounds the loop below by kMaxElements, so a count such as
    // 0xFFFFFFFF is never walked.
    if (elements == ffgl::kFailure || elements == 0 || elements > kMaxElements) {
        return context.Fail("option parameter '" + parameter.name + "' answers " + Hex(elements) + " elements",
                            CallOn(ffgl::kGetNumElements, detail));
    }
    // Finite element values seen so far; a repeat insert means two elements share a value. NaN
    // never enters the set, because it is filtered out first and would break the set's ordering.
    std::set<float> values;
    for (std::uint32_t element = 0; element < elements; ++element) {
        const std::string where = detail + ", element " + std::to_string(element);
        const auto name = library.ElementName(parameter.index, element);
        // A missing element name is reported, but the loop goes on to check that element's value.
        if (!name) context.Fail("option '" + parameter.name + "' has no name for element " + std::to_string(element),
                                CallOn(ffgl::kGetElementName, where));
        const float value = library.ElementValue(parameter.index, element);
        if (!std::isfinite(value)) {
            context.Fail("option '" + parameter.name + "' element value is not finite", CallOn(ffgl::kGetElementDefault, where));
        } else if (!values.insert(value).second) {
            context.Fail("option '" + parameter.name + "' has two elements with the value " + std::to_string(value),
                         CallOn(ffgl::kGetElementDefault, where));
        }
    }
    // The default must equal an element value exactly as a float. With elements {0, 0.5, 1}, a
    // default of 0.5 passes and 0.50001 fails. If every element value was non-finite, the set is
    // empty and this fails as well.
    if (values.count(parameter.defaultValue) == 0) {
        context.Fail("option '" + parameter.name + "' default " + std::to_string(parameter.defaultValue) +
                         " is none of its element values", CallOn(ffgl::kGetParameterDefault, detail));
    }
}

// A buffer's value is its elements, which the host writes one by one (code 37): it has no
// range or default to check, but a count of elements, which an FFT buffer must have.
void CheckBuffer(ValidationContext& context, const ParameterFacts& parameter, const std::string& detail) {
    // Uses the element count recorded in the facts as bins, not a fresh code 37 answer. The FFT
    // suffix only adds context to the message; a buffer of either usage must answer a count from 1
    // to kMaxElements.
    if (parameter.bins == ffgl::kFailure || parameter.bins == 0 || parameter.bins > kMaxElements) {
        context.Fail("buffer parameter '" + parameter.name + "' answers " + Hex(parameter.bins) + " elements" +
                         (parameter.usage == ffgl::kUsageFFT ? " for its FFT bins" : ""),
                     CallOn(ffgl::kGetNumElements, detail));
    }
}

// names is shared across all parameters of one Parameters run, so a repeat anywhere in the table
// is caught at its second occurrence.
void CheckParameter(ValidationContext& context, const ParameterFacts& parameter, std::set<std::string>& names) {
    PluginLibrary& library = context.Library();
    const std::string detail = "parameter " + std::to_string(parameter.index) + " '" + parameter.name + "'";
    // Empty or unprintable names are never inserted into names, so two empty names are reported as
    // two bad names, not as a duplicate.
    if (parameter.name.empty() || !Printable(parameter.name)) {
        context.Fail("parameter " + std::to_string(parameter.index) + " has an empty or unprintable name",
                     CallOn(ffgl::kGetParameterName, detail));
    } else if (!names.insert(parameter.name).second) {
        context.Fail("two parameters are named '" + parameter.name + "'", CallOn(ffgl::kGetParameterName, detail));
    }
    if (!parameter.nameTerminated) {
        // Hosts read at most 16 bytes, as the name field of older plugins holds.
        context.FailStrict("'" + parameter.name + "' fills all 16 bytes of the name with no terminator after them",
                           CallOn(ffgl::kGetParameterName, detail));
    }
    // Ends this parameter's checks at once, since usage, range and default mean nothing for a type
    // outside the table.
    if (std::find(std::begin(kKnownTypes), std::end(kKnownTypes), parameter.type) == std::end(kKnownTypes)) {
        return context.Fail("'" + parameter.name + "' has the unknown type " + Hex(parameter.type),
                            CallOn(ffgl::kGetParameterType, detail));
    }
    // Usage is asked here on each check rather than read from the facts.
    const ffgl::Value usage = library.ParameterUsage(parameter.index);
    if (usage != ffgl::kUsageStandard && usage != ffgl::kUsageFFT) {
        context.Fail("'" + parameter.name + "' usage " + Hex(usage) + " (expected 0 or 1)",
                     CallOn(ffgl::kGetParameterUsage, detail));
    } else if (usage == ffgl::kUsageFFT && parameter.type != ffgl::kTypeBuffer) {
        context.Fail("'" + parameter.name + "' of type " + std::to_string(parameter.type) +
                         " has the FFT usage, which only a buffer (type 12) can have",
                     CallOn(ffgl::kGetParameterUsage, detail));
    }
    // A buffer ends here, before the text, option and range checks that do not apply to it.
    if (parameter.type == ffgl::kTypeBuffer) return CheckBuffer(context, parameter, detail);
    if (parameter.text) {
        // A host shows a default it is refused as an empty text.
        if (!library.ParameterDefaultText(parameter.index)) {
            context.FailStrict("text parameter '" + parameter.name + "' answers no default text",
                               CallOn(ffgl::kGetParameterDefault, detail));
        }
        // Text parameters have no numeric range or default, so nothing more is checked for them.
        return;
    }
    // An option's value is one of its element values, whatever range code 41 would answer.
    if (parameter.type == ffgl::kTypeOption) return CheckOption(context, parameter, detail);
    // Written as !(min <= max) so that a NaN bound fails too, since any comparison with NaN is
    // false. A range of 1..0 fails, while 0..0 is accepted.
    if (!(parameter.min <= parameter.max) || !std::isfinite(parameter.min) || !std::isfinite(parameter.max)) {
        return context.Fail("'" + parameter.name + "' range " + std::to_string(parameter.min) + ".." +
                                std::to_string(parameter.max) + " is not an interval", CallOn(ffgl::kGetRange, detail));
    }
    // The range is inclusive: with range 0..1, defaults of 0 and 1 pass and 1.5 fails. A NaN
    // default is caught by the isfinite test, because the comparisons alone would let it through.
    if (!std::isfinite(parameter.defaultValue) || parameter.defaultValue < parameter.min ||
        parameter.defaultValue > parameter.max) {
        context.Fail("'" + parameter.name + "' default " + std::to_string(parameter.defaultValue) + " is outside its range " +
                         std::to_string(parameter.min) + ".." + std::to_string(parameter.max),
                     CallOn(ffgl::kGetParameterDefault, detail));
    }
}

// Display names, display texts and values a new instance gives for each parameter. A display
// name may be refused (code 51 is newer than API 2.1) or empty (the parameter's own name shows).
void CheckInstanceTexts(ValidationContext& context, const std::vector<ParameterFacts>& parameters) {
    // With no instance, none of the per-instance texts can be asked, so the check is skipped.
    auto instance = context.Instantiate(kSmall, "for the parameter texts");
    if (!instance) return;
    for (const ParameterFacts& parameter : parameters) {
        const std::string detail = "parameter " + std::to_string(parameter.index) + " '" + parameter.name + "'";
        const auto displayName = instance->ParameterDisplayName(parameter.index);
        // Only a display name that is answered is checked; a refused one passes, and an empty one
        // passes too, since Printable accepts empty text.
        if (displayName && !Printable(*displayName)) {
            context.Fail("'" + parameter.name + "' has a display name with unprintable bytes",
                         CallOn(ffgl::kGetParameterDisplayName, detail));
        }
        // A buffer has no single value to show or read back.
        if (parameter.type == ffgl::kTypeBuffer) continue;
        // Every non-buffer parameter must answer a display text, text parameters included.
        if (!instance->ParameterDisplayText(parameter.index)) {
            context.Fail("'" + parameter.name + "' has no display text", CallOn(ffgl::kGetParameterDisplay, detail));
        }
        // A text parameter has no float to read back. For the others the comparison is exact: a
        // default of 0.5 read back as 0.4999 fails.
        if (!parameter.text && instance->GetParameter(parameter.index) != parameter.defaultValue) {
            context.Fail("a new instance's '" + parameter.name + "' is " +
                             std::to_string(instance->GetParameter(parameter.index)) + ", not its default " +
                             std::to_string(parameter.defaultValue), CallOn(ffgl::kGetParameter, detail));
        }
    }
    // The instance is released after every parameter has been checked, whatever was found.
    context.Release(*instance, "after the parameter texts");
}

void Parameters(ValidationContext& context) {
    CheckEveryCall(context);
    PluginLibrary& library = context.Library();
    // Asked directly through Call rather than a helper, so the raw 64-bit answer reaches the
    // checks below.
    const ffgl::Value count = library.Call(ffgl::kGetNumParameters);
    // A count above kMaxParameters ends the test, so the loop below never walks an absurd count.
    if (count == ffgl::kFailure || count > kMaxParameters) {
        return context.Fail("parameter count " + Hex(count), CodeText(ffgl::kGetNumParameters));
    }
    CheckNumber(context, count, ffgl::kGetNumParameters, "");
    // Every index below the count must answer a name. The first gap ends the test, since the table
    // after it cannot be trusted.
    for (std::uint32_t index = 0; index < count; ++index) {
        if (!ReadParameterName(library, index)) {
            return context.Fail("the parameter count is " + std::to_string(count) + " but parameter " +
                                    std::to_string(index) + " has no name",
                                CallOn(ffgl::kGetParameterName, "index " + std::to_string(index)));
        }
    }
    std::set<std::string> names;
    // Iterates the parameter facts gathered for the run, not the count just read.
    for (const ParameterFacts& parameter : context.Facts().parameters) CheckParameter(context, parameter, names);
    CheckInstanceTexts(context, context.Facts().parameters);
    context.Note(std::to_string(count) + " parameters");
}

// Requests a live instance must answer as hosts make them.
void Codes(ValidationContext& context) {
    CheckEveryCall(context);
    const PluginFacts& facts = context.Facts();
    // Each request below goes to one live instance, and the thumbnail size query goes to the
    // library.
    auto instance = context.Instantiate(kSmall, "for the code table");
    if (!instance) return;
    const auto expectSuccess = [&context](ffgl::Value answer, std::uint32_t code, const std::string& detail) {
        if (answer != ffgl::kSuccess) {
            context.Fail("answered " + Hex(answer) + " (expected success, 0)", CallOn(code, detail));
        }
    };
    const auto expectFailure = [&context](ffgl::Value answer, std::uint32_t code, const std::string& detail) {
        if (answer != ffgl::kFailure) {
            context.Fail("answered " + Hex(answer) + " (expected failure, 0xFFFFFFFF)", CallOn(code, detail));
        }
    };
    const ffgl::Value time = instance->SetTime(1.5);
    // A plugin that takes no host time may refuse with failure. Any other answer from it, or any
    // non-success from a plugin that takes time, is reported.
    if (facts.takesHostTime || time != ffgl::kFailure) expectSuccess(time, ffgl::kSetTime, "1.5");
    expectSuccess(instance->SetBeatInfo(128.0f, 0.25f), ffgl::kSetBeatInfo, "128 bpm");
    expectSuccess(instance->SetHostInfo("ffgl_validate", "1.0"), ffgl::kSetHostInfo, "");
    expectSuccess(instance->SetSampleRate(48000), ffgl::kSetSampleRate, "48000");
    expectSuccess(instance->Connect(), ffgl::kConnect, "");
    expectSuccess(instance->Disconnect(), ffgl::kDisconnect, "");
    // The rectangle starts at the origin and is 80x45, a size different from the instance's own
    // 64x36.
    expectSuccess(instance->Resize({0, 0, 80, 45}), ffgl::kResize, "80x45");
    std::vector<ffgl::ParameterEvent> events;
    std::uint32_t pending = 0;
    // The first call passes zero slots and asks only for the pending count. The second offers 16
    // slots and writes into events.
    const ffgl::Value countOnly = instance->ParameterEvents(0, events, &pending);
    const ffgl::Value slots = instance->ParameterEvents(16, events);
    // Both answers must be success if the plugin has parameter events, or if either call answered
    // anything but failure. A plugin that refuses both, and has no events, passes.
    if (facts.HasParameterEvents() || countOnly != ffgl::kFailure || slots != ffgl::kFailure) {
        expectSuccess(countOnly, ffgl::kGetParameterEvents, "count only");
        expectSuccess(slots, ffgl::kGetParameterEvents, "16 slots");
    }
    // The vector is given 16 slots, so more than 16 entries means the plugin claimed more than it
    // was offered.
    if (events.size() > 16) context.Fail("wrote more events than slots", CodeText(ffgl::kGetParameterEvents));
    // Each input below the maximum is asked, capped at 16. For a maximum of 2, inputs 0 and 1 are
    // asked.
    for (std::uint32_t input = 0; input < facts.maximumInputs && input < 16; ++input) {
        const ffgl::Value status = instance->InputStatus(input);
        if (status != 0 && status != 1) {
            context.Fail("input status " + Hex(status) + " (expected 0 or 1)",
                         CallOn(ffgl::kGetInputStatus, "input " + std::to_string(input)));
        }
    }
    // The first index past the last input must be refused; for a maximum of 2, input 2 must answer
    // failure.
    expectFailure(instance->InputStatus(facts.maximumInputs), ffgl::kGetInputStatus,
                  "input " + std::to_string(facts.maximumInputs) + ", past the maximum");
    // Only the first option parameter that has element values is used, and element 0 is set to its
    // own value, so the request is valid and must succeed.
    for (const ParameterFacts& parameter : facts.parameters) {
        if (parameter.type != ffgl::kTypeOption || parameter.elementValues.empty()) continue;
        expectSuccess(instance->SetElementValue(parameter.index, 0, parameter.elementValues[0]), ffgl::kSetElementValue,
                      "'" + parameter.name + "' element 0");
        break;
    }
    // A zero size with a null pointer asks only for the thumbnail's size. Either success or
    // failure is accepted, since a plugin may have no thumbnail.
    ffgl::Thumbnail thumbnail{0, 0, nullptr};
    const ffgl::Value thumbnailAnswer = context.Library().Thumbnail(thumbnail);
    if (thumbnailAnswer != ffgl::kSuccess && thumbnailAnswer != ffgl::kFailure) {
        context.Fail("answered " + Hex(thumbnailAnswer), CallOn(ffgl::kGetThumbnail, "size query"));
    }
    context.Release(*instance, "after the code table");
}

// Every request that names a parameter, asked about indices past the table, as no host does:
// a plugin may answer there harmlessly, or read past its table and crash. Each must be refused
// (failure, or a null pointer for a text). A probe beyond what hosts do.
void PastTable(ValidationContext& context) {
    CheckEveryCall(context);
    PluginLibrary& library = context.Library();
    // The first index past the table. With 5 parameters, indices 5 and 6 are probed below.
    const auto past = static_cast<std::uint32_t>(context.Facts().parameters.size());
    const std::string pastText = "index " + std::to_string(past) + ", past the table";
    // A text request also counts as refused when it answers 0, a null pointer. Every other request
    // must answer failure exactly.
    const auto expectRefused = [&](ffgl::Value answer, bool text, std::uint32_t code) {
        if (answer == ffgl::kFailure || (text && answer == 0)) return;
        context.Fail("answered " + Hex(answer) + " for an index past the table (expected " +
                         (text ? "a null pointer" : "failure, 0xFFFFFFFF") + ")",
                     CallOn(code, pastText));
    };
    // Both the first and the second index past the table are probed, so a plugin that allows one
    // extra entry is still caught.
    for (const std::uint32_t index : {past, past + 1}) {
        if (const auto name = ReadParameterName(library, index)) {
            context.Fail("the parameter count is " + std::to_string(past) + " but parameter " + std::to_string(index) +
                             ", past the table, is named '" + name->text + "'",
                         CallOn(ffgl::kGetParameterName, "index " + std::to_string(index) + ", past the table"));
        }
    }
    // These requests take the index itself as their input.
    expectRefused(library.Call(ffgl::kGetParameterDefault, past), false, ffgl::kGetParameterDefault);
    expectRefused(library.Call(ffgl::kGetParameterType, past), false, ffgl::kGetParameterType);
    expectRefused(library.Call(ffgl::kGetParameterUsage, past), false, ffgl::kGetParameterUsage);
    expectRefused(library.Call(ffgl::kGetParameterVisibility, past), false, ffgl::kGetParameterVisibility);
    expectRefused(library.Call(ffgl::kGetNumElements, past), false, ffgl::kGetNumElements);
    // The element reference pairs the past index with element 0, so only the parameter index is
    // out of bounds.
    ffgl::ElementReference element{past, 0};
    expectRefused(library.Call(ffgl::kGetElementName, ffgl::FromPointer(&element)), true, ffgl::kGetElementName);
    expectRefused(library.Call(ffgl::kGetElementDefault, ffgl::FromPointer(&element)), false, ffgl::kGetElementDefault);
    // Range yields a value only when the plugin answers one, so any answered range here is a
    // finding.
    if (const auto range = library.Range(past)) {
        context.Fail("answered the range " + Formatted(range->min) + ".." + Formatted(range->max) +
                         " for an index past the table",
                     CallOn(ffgl::kGetRange, pastText));
    }
    // One byte is kept back from the given size, so the buffer stays terminated whatever the
    // plugin writes.
    char buffer[64] = {};
    ffgl::StringRequest request{past, buffer, sizeof buffer - 1};
    expectRefused(library.Call(ffgl::kGetParameterGroup, ffgl::FromPointer(&request)), false, ffgl::kGetParameterGroup);
    // The GL state is checked once after all library-level probes, before an instance is made.
    context.CheckState(pastText);
    auto instance = context.Instantiate(kSmall, "for indices past the table");
    if (!instance) return;
    expectRefused(instance->SetParameter(past, 0.5f), false, ffgl::kSetParameter);
    expectRefused(instance->Call(ffgl::kGetParameter, past), false, ffgl::kGetParameter);
    expectRefused(instance->Call(ffgl::kGetParameterDisplay, past), true, ffgl::kGetParameterDisplay);
    // The buffer is cleared, so anything the group request wrote cannot be mistaken for a display
    // name.
    std::fill(std::begin(buffer), std::end(buffer), '\0');
    expectRefused(instance->Call(ffgl::kGetParameterDisplayName, ffgl::FromPointer(&request)), false,
                  ffgl::kGetParameterDisplayName);
    context.Release(*instance, "after the indices past the table");
}

void UnknownCodes(ValidationContext& context) {
    CheckEveryCall(context);
    // Global codes are still probed if the instance cannot be made; only the per-instance calls
    // are skipped.
    auto instance = context.Instantiate(kSmall, "for unknown codes");
    // Each code here must be refused both without an instance and on a live one.
    const std::uint32_t codes[] = {1, 3, 11, 12, 14, 24, 25, 26, 27, 28, 29, 30, 52, 53, 64, 100, 1000, 0xFFFF,
                                   0x7FFFFFFF, 0xFFFFFFFF};
    for (const std::uint32_t code : codes) {
        // Called with a null handle, as requests that need no instance are made.
        const ffgl::Value global = context.Library().Call(code, 0, nullptr);
        if (global != ffgl::kFailure) {
            context.Fail("a retired or unknown code answered " + Hex(global) + " (expected failure)",
                         CodeText(code) + ", no instance");
        }
        if (!instance) continue;
        const ffgl::Value onInstance = instance->Call(code, 0);
        if (onInstance != ffgl::kFailure) {
            context.Fail("a retired or unknown code answered " + Hex(onInstance) + " (expected failure)",
                         CodeText(code) + ", on an instance");
        }
    }
    if (instance) context.Release(*instance, "after unknown codes");
}

// Which instance requests ExpectRefused makes.
enum class Requests {
    kNotBeat,    // all but the beat, which hosts send without an instance
    kBeatOnly,   // the beat alone
    kAll,        // all, and then the release
};

// Instance requests with a given handle and valid records; each must answer failure (or, for
// the text answers, a null pointer).
void ExpectRefused(ValidationContext& context, void* handle, const std::string& handleText, Requests which) {
    // Every record below is valid, so a refusal can only come from the handle itself.
    zelto::host::PluginLibrary& library = context.Library();
    double time = 1.0;
    ffgl::BeatInfo beat{120.0f, 0.5f};
    ffgl::HostInfo host{"ffgl_validate", "1.0"};
    ffgl::Viewport viewport{0, 0, kSmall.width, kSmall.height};
    ffgl::SetParameterRecord set{0, ffgl::FromFloat(0.5f)};
    ffgl::SetElementValueRecord element{0, 0, ffgl::FromFloat(0.0f)};
    // Four slots, matching the count of 4 in the events record.
    std::vector<ffgl::ParameterEvent> eventSlots(4, ffgl::ParameterEvent{0, 0});
    ffgl::ParameterEventsRecord events{4, eventSlots.data()};
    char buffer[64] = {};
    ffgl::StringRequest request{0, buffer, sizeof buffer - 1};
    // A real stage gives ProcessOpenGL genuine inputs and a framebuffer, so only the handle is at
    // fault.
    Stage stage = context.MakeStage(kSmall);
    ffgl::ProcessFrame frame{stage.InputCount(), stage.InputArray(), stage.target.Framebuffer()};
    // textAnswer marks requests whose answer is a pointer, so a 0 answer counts as a refusal for
    // them.
    struct Request {
        std::uint32_t code;
        ffgl::Value input;
        bool textAnswer;
    };
    std::vector<Request> requests = {
        {ffgl::kGetParameterDisplay, 0, true},        {ffgl::kSetParameter, ffgl::FromPointer(&set), false},
        {ffgl::kGetParameter, 0, false},              {ffgl::kGetInputStatus, 0, false},
        {ffgl::kProcessOpenGL, ffgl::FromPointer(&frame), false},
        {ffgl::kSetTime, ffgl::FromPointer(&time), false},
        {ffgl::kConnect, 0, false},                   {ffgl::kDisconnect, 0, false},
        {ffgl::kResize, ffgl::FromPointer(&viewport), false},
        {ffgl::kSetElementValue, ffgl::FromPointer(&element), false},
        {ffgl::kSetBeatInfo, ffgl::FromPointer(&beat), false},
        {ffgl::kSetHostInfo, ffgl::FromPointer(&host), false},
        {ffgl::kSetSampleRate, 44100, false},
        {ffgl::kGetParameterEvents, ffgl::FromPointer(&events), false},
        {ffgl::kGetParameterDisplayName, ffgl::FromPointer(&request), false}};
    // Appended after the others, so the release request is sent last and every other request still
    // probes the same handle.
    if (which == Requests::kAll) requests.push_back({ffgl::kDeinstantiateGL, 0, false});
    for (const Request& entry : requests) {
        const bool isBeat = entry.code == ffgl::kSetBeatInfo;
        // kNotBeat skips only the beat request, while kBeatOnly skips everything but it; kAll
        // sends all of them.
        if ((which == Requests::kNotBeat && isBeat) || (which == Requests::kBeatOnly && !isBeat)) continue;
        // The target is rebound before each request, so every call starts from the same binding
        // whatever the previous one left.
        stage.target.Bind();
        const ffgl::Value answer = library.Call(entry.code, entry.input, handle);
        const bool refused = answer == ffgl::kFailure || (entry.textAnswer && answer == 0);
        if (!refused) {
            context.Fail("a request with a " + handleText + " handle answered " + Hex(answer) + " (expected failure)",
                         CallOn(entry.code, handleText + " handle"));
        }
        // The state is checked after every request, refused or not, so a plugin that refuses but
        // disturbs GL state is still caught.
        context.CheckState(handleText + " handle");
    }
    // The stage is released only after every request has been sent through it.
    stage.Release();
}

// Hosts pass the handle they were given to every instance request but the beat: a null handle
// there is a probe beyond what hosts do (a failure only in the strict profile).
void NullHandles(ValidationContext& context) {
    CheckEveryCall(context);
    // The beat is left out here because a null handle with the beat is what hosts do, and it is
    // tested on its own below.
    ExpectRefused(context, nullptr, "null", Requests::kNotBeat);
}

// A host may send the beat before it has an instance, with a null handle: it must be refused.
void BeatWithoutInstance(ValidationContext& context) {
    CheckEveryCall(context);
    // Only the beat request is sent, as hosts do before they have an instance.
    ExpectRefused(context, nullptr, "null", Requests::kBeatOnly);
}

// No host sends a handle it has released, and the standard does not ask plugins to notice one:
// a probe beyond what hosts do (a failure only in the strict profile).
void StaleHandles(ValidationContext& context) {
    CheckEveryCall(context);
    auto instance = context.Instantiate(kSmall, "for a stale handle");
    if (!instance) return;
    // The handle is copied before the release, because afterwards it names an instance the plugin
    // has already freed.
    void* stale = instance->Handle();
    // Releasing first makes every request below, and the final release in kAll, use the handle
    // after its instance is gone.
    context.Release(*instance, "before the stale handle");
    // A plugin that keeps no list of its live instances reads freed memory here.
    ExpectRefused(context, stale, "stale (released)", Requests::kAll);
}

void InitialiseCycles(ValidationContext& context) {
    CheckEveryCall(context);
    PluginLibrary& library = context.Library();
    // The names read before any cycle are the reference every cycle's table must match, in order
    // and in text.
    const std::vector<std::string> names = ParameterNames(library);
    // The cycle count is 2, 4 or 12, chosen by the context's scaling.
    const int cycles = context.Scaled(2, 4, 12);
    // One stage is made up front and reused by every instance frame in the loop.
    Stage stage = context.MakeStage(kSmall);
    for (int cycle = 0; cycle < cycles; ++cycle) {
        const std::string detail = "cycle " + std::to_string(cycle + 1);
        // A failed deinitialise is reported but does not stop the cycle; initialise is still
        // tried.
        const ffgl::Value down = library.Deinitialise();
        if (down != ffgl::kSuccess) context.Fail("deinitialise answered " + Hex(down), CallOn(ffgl::kDeinitialise, detail));
        const ffgl::Value up = library.Initialise();
        // If initialise fails, nothing after it can be called meaningfully, so the test ends.
        if (up != ffgl::kSuccess) return context.Fail("initialise answered " + Hex(up), CallOn(ffgl::kInitialise, detail));
        // Compares whole lists, so a renamed, added or missing parameter all count as a change.
        if (ParameterNames(library) != names) {
            return context.Fail("the parameter table changed after deinitialise and initialise",
                                CallOn(ffgl::kGetParameterName, detail));
        }
        // Instances are made only in the first and last cycles. With 12 cycles, that is cycles 1
        // and 12; with 2 cycles, both.
        if (cycle == 0 || cycle + 1 == cycles) {
            auto instance = context.Instantiate(kSmall, detail);
            if (!instance) return;
            context.Frame(*instance, stage, detail);
            context.Release(*instance, detail);
        }
    }
    // The stage is released only on the normal path; the early returns above leave the loop before
    // reaching it.
    stage.Release();
    context.Note(std::to_string(cycles) + " cycles");
}

}  // namespace

// The tests flagged true, past-table, null-handles and stale-handles, are the probes beyond what
// hosts do.
Group BoundaryGroup() {
    return Group{"boundary",
                 {{"info", Info},
                  {"capabilities", Capabilities},
                  {"parameters", Parameters},
                  {"codes", Codes},
                  {"past-table", PastTable, true},
                  {"unknown-codes", UnknownCodes},
                  {"null-handles", NullHandles, true},
                  {"beat-without-instance", BeatWithoutInstance},
                  {"stale-handles", StaleHandles, true},
                  {"initialise-cycles", InitialiseCycles}}};
}

}  // namespace ffgl_validate
