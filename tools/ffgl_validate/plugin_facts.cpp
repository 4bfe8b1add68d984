/*
 * Reads a plugin's identity, input limits, host-time capability and parameter table once, through
 * PluginLibrary calls, and derives the values the tests send. ReadFacts fills a PluginFacts and
 * uses ReadParameterName for each name. It then reads range data by parameter type: bins for
 * buffers, element values for options, Range otherwise. RandomValue and HostileValues only consult
 * a ParameterFacts that ReadFacts produced.
 */
#include "tools/ffgl_validate/plugin_facts.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "tools/ffgl_validate/memory_probe.h"

namespace ffgl_validate {
namespace {

using zelto::host::PluginLibrary;

constexpr std::uint32_t kParameterEventsApiMinor = 2;

// Text and file parameters pass a char*, so ReadFacts reads no float default for them.
bool IsTextType(std::uint32_t type) { return type == ffgl::kTypeText || type == ffgl::kTypeFile; }

}  // namespace

std::optional<NameField> ReadParameterName(PluginLibrary& library, std::uint32_t index) {
    const ffgl::Value answer = library.Call(ffgl::kGetParameterName, index);
    // On nullopt the caller leaves parameter.name empty and nameTerminated true.
    if (answer == 0 || answer == ffgl::kFailure) return std::nullopt;
    const char* chars = ffgl::ToPointer<const char>(answer);
    NameField field;
    // Byte by byte: a shorter name may end right before unreadable memory.
    while (field.text.size() < kNameFieldBytes && chars[field.text.size()] != '\0') field.text += chars[field.text.size()];
    // Only a name that fills all 16 bytes needs a look at the byte after it. That byte is read
    // with ReadByteSafely, and terminated is false if it is unreadable or nonzero.
    if (field.text.size() == kNameFieldBytes) {
        unsigned char next = 1;
        field.terminated = ReadByteSafely(chars + kNameFieldBytes, next) && next == 0;
    }
    return field;
}

bool PluginFacts::HasParameterEvents() const {
    // Example: 2.1 gives false, while 2.2 and 3.0 give true.
    return identity.apiMajor > 2 || (identity.apiMajor == 2 && identity.apiMinor >= kParameterEventsApiMinor);
}

PluginFacts ReadFacts(PluginLibrary& library) {
    PluginFacts facts;
    // When Info fails, the identity stays default-constructed.
    facts.identity = library.Info().value_or(zelto::host::PluginIdentity{});
    facts.minimumInputs = static_cast<std::uint32_t>(library.Capability(ffgl::kCapMinimumInputFrames));
    facts.maximumInputs = static_cast<std::uint32_t>(library.Capability(ffgl::kCapMaximumInputFrames));
    // Only an answer of exactly 1 counts as taking host time.
    facts.takesHostTime = library.Capability(ffgl::kCapSetTime) == 1;
    const std::uint32_t count = library.ParameterCount();
    // A count above kMaxParameters skips the loop entirely, so parameters stays empty rather than
    // being cut short.
    for (std::uint32_t index = 0; count <= kMaxParameters && index < count; ++index) {
        ParameterFacts parameter;
        parameter.index = index;
        if (const auto name = ReadParameterName(library, index)) {
            parameter.name = name->text;
            parameter.nameTerminated = name->terminated;
        }
        parameter.type = static_cast<std::uint32_t>(library.ParameterType(index));
        parameter.text = IsTextType(parameter.type);
        if (!parameter.text) parameter.defaultValue = library.ParameterDefaultFloat(index);
        parameter.usage = static_cast<std::uint32_t>(library.ParameterUsage(index));
        if (parameter.type == ffgl::kTypeBuffer) {
            // A buffer's elements are its bins; it has no range of its own.
            parameter.bins = library.ElementCount(index);
        } else if (parameter.type == ffgl::kTypeOption) {
            // An option's value is its element's value; code 41 does not apply to it.
            const ffgl::Value elements = library.ElementCount(index);
            // A failure answer stops the loop at once, and at most kMaxElements values are read.
            for (std::uint32_t element = 0; elements != ffgl::kFailure && element < elements && element < kMaxElements;
                 ++element) {
                parameter.elementValues.push_back(library.ElementValue(index, element));
            }
            // With no element values, min and max keep their defaults of 0 and 1.
            if (!parameter.elementValues.empty()) {
                const auto [low, high] =
                    std::minmax_element(parameter.elementValues.begin(), parameter.elementValues.end());
                parameter.min = *low;
                parameter.max = *high;
            }
        } else if (const auto range = library.Range(index)) {
            parameter.min = range->min;
            parameter.max = range->max;
        }
        facts.parameters.push_back(std::move(parameter));
    }
    return facts;
}

float RandomValue(const ParameterFacts& parameter, std::mt19937& rng) {
    if (!parameter.elementValues.empty()) {
        // Element values win over the type, so an option always gets one of its listed values.
        std::uniform_int_distribution<std::size_t> pick(0, parameter.elementValues.size() - 1);
        return parameter.elementValues[pick(rng)];
    }
    if (parameter.type == ffgl::kTypeBoolean || parameter.type == ffgl::kTypeEvent) {
        return std::uniform_int_distribution<int>(0, 1)(rng) != 0 ? 1.0f : 0.0f;
    }
    // The draw lies between min and max. Integers are rounded, for example 3.6 in 0..10 becomes 4.
    const float value = std::uniform_real_distribution<float>(parameter.min, parameter.max)(rng);
    return parameter.type == ffgl::kTypeInteger ? std::round(value) : value;
}

std::vector<float> HostileValues(const ParameterFacts& parameter, int strictness) {
    const float span = parameter.max - parameter.min;
    const float inf = std::numeric_limits<float>::infinity();
    // Example: range 0..1 gives span 1, below -2 and above 3. At strictness 5, index 4 gets {NaN,
    // inf, -2} and index 5 gets {NaN, -inf, 3}.
    const float below = parameter.min - span - 1.0f, above = parameter.max + span + 1.0f;
    std::vector<float> values = {std::numeric_limits<float>::quiet_NaN()};
    if (strictness >= 6) {
        values.insert(values.end(), {inf, -inf, below, above});
    } else if (parameter.index % 2 == 0) {
        values.insert(values.end(), {inf, below});
    } else {
        values.insert(values.end(), {-inf, above});
    }
    // With 3 element values: 3 is always added, -1 from strictness 6, and 10 and 0.5 from
    // strictness 8.
    if (!parameter.elementValues.empty()) {
        const float count = static_cast<float>(parameter.elementValues.size());
        values.push_back(count);
        if (strictness >= 6) values.push_back(-1.0f);
        if (strictness >= 8) values.insert(values.end(), {count + 7.0f, 0.5f});
    }
    return values;
}

}  // namespace ffgl_validate
