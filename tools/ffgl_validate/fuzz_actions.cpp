/*
 * Turns random draws into host-like action sequences and moves those sequences between processes
 * and files. Generator draws each next action from weights that depend on the instances it has
 * created and not yet released, then fills in the action's values. The strict profile mixes
 * hostile values into these. ActionJson and ActionFromJson are a pair: the parent writes sequences
 * with one, and a child or a replay reads them with the other. Their keys must therefore match,
 * and non-finite numbers and non-UTF-8 texts each get their own form. Renumbered, ActionText and
 * the Finding helpers serve shrinking and reporting.
 */
#include "tools/ffgl_validate/fuzz_actions.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>

#include "tools/ffgl_validate/stage.h"
#include "tools/ffgl_validate/texts.h"

namespace ffgl_validate {
namespace {

// At most three instances are alive at once; the instantiate weight drops to zero at that count.
constexpr int kMostInstances = 3;
// Sizes stay small enough for many frames a second on a software rasteriser.
constexpr RenderSize kSizeLimit{320, 180};
// About one size in ten is drawn within this tiny bound instead of the normal limit.
constexpr RenderSize kTinySizes{8, 8};
// Frames never feed more than four inputs, whatever maximum the plugin states.
constexpr std::uint32_t kMostFedInputs = 4;
constexpr double kFrameSeconds = 1.0 / 60.0;
// In the strict profile, the share of values that are hostile.
constexpr double kHostileShare = 0.3;

struct NamedKind {
    ActionKind kind;
    const char* name;
};
// Maps kinds to the names that JSON uses in both directions: KindName looks up a kind, and
// ActionFromJson looks up a name.
constexpr NamedKind kKindNames[] = {
    {ActionKind::kInstantiate, "instantiate"}, {ActionKind::kRelease, "release"}, {ActionKind::kResize, "resize"},
    {ActionKind::kSet, "set"}, {ActionKind::kSetBin, "set-bin"}, {ActionKind::kTime, "time"},
    {ActionKind::kBeat, "beat"}, {ActionKind::kFrame, "frame"}, {ActionKind::kNewContext, "new-context"},
    {ActionKind::kReinitialise, "reinitialise"}, {ActionKind::kProbe, "probe"},
};

const char* KindName(ActionKind kind) {
    for (const auto& entry : kKindNames) {
        if (entry.kind == kind) return entry.name;
    }
    // A kind missing from the table is written as "frame".
    return "frame";
}

// A number as JSON holds it: NaN and the infinities as the texts FloatText gives.
nlohmann::json NumberJson(double value) { return std::isfinite(value) ? nlohmann::json(value) : nlohmann::json(FloatText(value)); }

// Accepts JSON numbers and the strings "NaN", "+Inf" and "-Inf". Anything else yields nullopt,
// which the callers treat as absent.
std::optional<double> NumberFromJson(const nlohmann::json& json) {
    if (json.is_number()) return json.get<double>();
    if (!json.is_string()) return std::nullopt;
    const std::string text = json.get<std::string>();
    if (text == "NaN") return std::numeric_limits<double>::quiet_NaN();
    if (text == "+Inf") return std::numeric_limits<double>::infinity();
    if (text == "-Inf") return -std::numeric_limits<double>::infinity();
    return std::nullopt;
}

// A text as JSON holds it: as it is where it is UTF-8, else (a hostile text) its bytes in hex.
void PutText(nlohmann::json& json, const std::string& text) {
    try {
        // nlohmann's dump with its default strict error handler throws on invalid UTF-8, and that
        // throw is what chooses between the two forms.
        static_cast<void>(nlohmann::json(text).dump());
        json["text"] = text;
    } catch (const nlohmann::json::exception&) {
        std::string hex;
        // Writes two lowercase hex digits per byte, high nibble first: byte 0xAB gives "ab".
        for (const unsigned char byte : text) hex += "0123456789abcdef"[byte >> 4] + std::string(1, "0123456789abcdef"[byte & 15]);
        json["text_hex"] = hex;
    }
}

std::optional<std::string> TextFromJson(const nlohmann::json& json) {
    // "text" wins when both keys are present.
    if (json.contains("text") && json["text"].is_string()) return json["text"].get<std::string>();
    if (!json.contains("text_hex") || !json["text_hex"].is_string()) return std::nullopt;
    const std::string hex = json["text_hex"].get<std::string>();
    const auto digit = [](char c) { return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1; };
    std::string text;
    // Decodes pairs of lowercase digits. A trailing odd digit is ignored, and any other character
    // makes the whole text unreadable.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        const int high = digit(hex[i]), low = digit(hex[i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        text += static_cast<char>(high * 16 + low);
    }
    return text;
}

std::string ParameterName(const PluginFacts* facts, std::uint32_t index) {
    // Shows only the index when the name is unknown, for example "parameter 3". With facts it also
    // shows the name, for example "parameter 3 'Gain'".
    if (facts == nullptr || index >= facts->parameters.size()) return "parameter " + std::to_string(index);
    return "parameter " + std::to_string(index) + " '" + facts->parameters[index].name + "'";
}

class Generator {
public:
    // Buffer parameters with 1 to kMaxElements bins can be set bin by bin, and every non-buffer
    // parameter is a candidate for plain sets. A buffer outside that range is never touched.
    Generator(const PluginFacts& facts, const Options& options, std::uint64_t seed)
        : facts_(facts), strict_(options.profile == Profile::kStrict),
          limit_{std::min(options.size.width, kSizeLimit.width), std::min(options.size.height, kSizeLimit.height)},
          rng_(static_cast<std::uint32_t>(seed ^ (seed >> 32))) {
        for (const ParameterFacts& parameter : facts.parameters) {
            if (parameter.type == ffgl::kTypeBuffer) {
                if (parameter.bins > 0 && parameter.bins <= kMaxElements) buffers_.push_back(&parameter);
            } else {
                values_.push_back(&parameter);
            }
        }
    }

    std::vector<Action> Sequence(int length) {
        std::vector<Action> actions;
        for (int i = 0; i < length; ++i) actions.push_back(Next());
        return actions;
    }

private:
    bool Chance(double share) { return std::bernoulli_distribution(share)(rng_); }
    template <typename T>
    const T& Pick(const std::vector<T>& from) {
        // Callers must pass a non-empty vector. The weights in Next allow a kind only when the
        // vector it picks from has entries.
        return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(rng_)];
    }
    RenderSize Size() { return RandomSize(Chance(0.1) ? kTinySizes : limit_, rng_); }

    Action Next() {
        // How often each kind comes, with the instances alive as they are.
        const bool any = !sizes_.empty();
        // With no instance alive, only instantiate (8), reinitialise (1) and new-context (0.3) can
        // come, so instantiate is drawn 8 times in 9.3. Once an instance is alive, reinitialise
        // stops, and instantiate falls to 1 until three instances exist.
        std::map<ActionKind, double> weights = {
            {ActionKind::kInstantiate, any ? (sizes_.size() < kMostInstances ? 1.0 : 0.0) : 8.0},
            {ActionKind::kReinitialise, any ? 0.0 : 1.0},
            {ActionKind::kNewContext, 0.3},
            {ActionKind::kRelease, any ? 1.0 : 0.0},
            {ActionKind::kResize, any ? 2.0 : 0.0},
            {ActionKind::kSet, any && !values_.empty() ? 4.0 : 0.0},
            {ActionKind::kSetBin, any && !buffers_.empty() ? 1.0 : 0.0},
            {ActionKind::kTime, any ? 2.0 : 0.0},
            {ActionKind::kBeat, any ? 1.0 : 0.0},
            {ActionKind::kFrame, any ? 6.0 : 0.0},
            {ActionKind::kProbe, any && strict_ ? 1.0 : 0.0},
        };
        // Iterating the map gives the kinds in a fixed order, so the same draw always maps to the
        // same kind.
        std::vector<ActionKind> kinds;
        std::vector<double> chances;
        for (const auto& [kind, weight] : weights) {
            kinds.push_back(kind);
            chances.push_back(weight);
        }
        Action action;
        action.kind = kinds[std::discrete_distribution<std::size_t>(chances.begin(), chances.end())(rng_)];
        // Any action drawn while instances are alive targets a random one of them; instantiate
        // then replaces this with a fresh number.
        if (any) action.instance = Pick(Alive());
        switch (action.kind) {
            case ActionKind::kInstantiate:
                // Instance numbers rise from 1 and are never reused, even after a release.
                action.instance = ++made_;
                action.size = Size();
                sizes_[action.instance] = action.size;
                break;
            case ActionKind::kRelease: sizes_.erase(action.instance); break;
            // A new GL context ends every instance, so none is alive after it.
            case ActionKind::kNewContext: sizes_.clear(); break;
            case ActionKind::kResize:
                action.size = Size();
                sizes_[action.instance] = action.size;
                break;
            case ActionKind::kSet: Set(action); break;
            case ActionKind::kSetBin: SetBin(action); break;
            case ActionKind::kTime: Time(action); break;
            case ActionKind::kBeat: Beat(action); break;
            case ActionKind::kFrame: Frame(action); break;
            case ActionKind::kProbe:
                // A probe picks one of five codes and, half the time, uses a null handle instead
                // of the instance.
                action.code = Pick(std::vector<std::uint32_t>{ffgl::kGetParameterDisplay, ffgl::kSetParameter,
                                                              ffgl::kGetParameter, ffgl::kProcessOpenGL, ffgl::kResize});
                action.nullHandle = Chance(0.5);
                break;
            case ActionKind::kReinitialise: break;
        }
        return action;
    }

    std::vector<int> Alive() const {
        std::vector<int> alive;
        for (const auto& entry : sizes_) alive.push_back(entry.first);
        return alive;
    }

    void Set(Action& action) {
        const ParameterFacts& parameter = *Pick(values_);
        action.parameter = parameter.index;
        const bool hostile = strict_ && Chance(kHostileShare);
        // Text parameters take only texts, never numbers. In the strict profile about 30% of sets
        // use a hostile value.
        if (parameter.text) {
            action.text = hostile ? Pick(std::vector<std::string>{"", std::string(10000, 'x'), "\xff\xfe\x80 bad"})
                                  : "text " + std::to_string(std::uniform_int_distribution<int>(0, 999)(rng_));
            return;
        }
        action.value = hostile ? Pick(HostileValues(parameter, 10)) : RandomValue(parameter, rng_);
    }

    void SetBin(Action& action) {
        const ParameterFacts& parameter = *Pick(buffers_);
        // The constructor's filter guarantees at least one bin, so bins - 1 cannot wrap.
        const auto bins = static_cast<std::uint32_t>(parameter.bins);
        action.parameter = parameter.index;
        action.element = std::uniform_int_distribution<std::uint32_t>(0, bins - 1)(rng_);
        action.value = std::uniform_real_distribution<double>(0.0, 1.0)(rng_);
        // Half of the hostile bin sets name an element 0 to 7 past the last bin; the other half
        // put a bad value into a valid bin.
        if (strict_ && Chance(kHostileShare)) {
            if (Chance(0.5)) {
                action.element = bins + std::uniform_int_distribution<std::uint32_t>(0, 7)(rng_);
            } else {
                action.value = Pick(std::vector<double>{std::numeric_limits<double>::quiet_NaN(),
                                                        std::numeric_limits<double>::infinity(), -1e30});
            }
        }
    }

    // Host time: on by a frame at a time mostly, sometimes jumping, sometimes in milliseconds
    // (as widely used hosts send it).
    void Time(Action& action) {
        if (strict_ && Chance(kHostileShare)) {
            action.value = Pick(std::vector<double>{std::numeric_limits<double>::quiet_NaN(),
                                                    std::numeric_limits<double>::infinity(), -5.0, 1e300});
            return;
        }
        // A draw below 0.15 jumps to a random time within the first hour. Every non-hostile draw
        // then adds one 60 Hz frame, and a draw above 0.85 sends the value in milliseconds.
        // Example: hostTime_ 10.0 with draw 0.9 keeps 10.0167 and sends 10016.7. Hostile values
        // leave hostTime_ alone.
        const double choice = std::uniform_real_distribution<double>(0.0, 1.0)(rng_);
        if (choice < 0.15) hostTime_ = std::uniform_real_distribution<double>(0.0, 3600.0)(rng_);
        hostTime_ += kFrameSeconds;
        action.value = choice > 0.85 ? hostTime_ * 1000.0 : hostTime_;
    }

    void Beat(Action& action) {
        action.value = std::uniform_real_distribution<double>(60.0, 200.0)(rng_);
        action.phase = std::uniform_real_distribution<double>(0.0, 1.0)(rng_);
        // A hostile beat replaces the tempo and the phase together.
        if (strict_ && Chance(kHostileShare)) {
            action.value = Pick(std::vector<double>{0.0, -120.0, 1e6, std::numeric_limits<double>::quiet_NaN()});
            action.phase = Pick(std::vector<double>{-1.0, 2.0, std::numeric_limits<double>::infinity()});
        }
    }

    // Fed as hosts feed it: its minimum number of inputs, now and then its maximum or none, at
    // the instance's size mostly, at another size (a clip of its own size) otherwise.
    void Frame(Action& action) {
        const std::uint32_t fewest = std::min(facts_.minimumInputs, kMostFedInputs);
        const std::uint32_t most = std::max(fewest, std::min(facts_.maximumInputs, kMostFedInputs));
        // A frame gets no inputs with chance 0.1, the most with chance 0.09, and the fewest
        // otherwise. Example: a plugin taking 1 to 8 inputs gets 0, 4 or 1.
        action.inputs = Chance(0.1) ? 0 : Chance(0.1) ? most : fewest;
        // sizes_ has an entry for action.instance, because frames are drawn only while an instance
        // is alive and Next picked the instance from that set.
        action.size = Chance(0.7) ? sizes_[action.instance] : Size();
        action.floatTarget = Chance(0.3);
    }

    const PluginFacts& facts_;
    bool strict_;
    RenderSize limit_;
    std::mt19937 rng_;
    std::vector<const ParameterFacts*> values_;
    std::vector<const ParameterFacts*> buffers_;
    std::map<int, RenderSize> sizes_;  // the instances alive, at their sizes
    int made_ = 0;
    double hostTime_ = 0.0;
};

}  // namespace

std::vector<Action> GenerateSequence(const PluginFacts& facts, const Options& options, std::uint64_t seed) {
    // The length comes from the strictness setting through ScaledByStrictness, given 10, 24 and
    // 60.
    return Generator(facts, options, seed).Sequence(ScaledByStrictness(options.strictness, 10, 24, 60));
}

nlohmann::json ActionJson(const Action& action, const PluginFacts* facts) {
    nlohmann::json json = {{"action", KindName(action.kind)}};
    // Context-wide actions and instance 0 carry no instance key.
    if (action.instance > 0 && action.kind != ActionKind::kNewContext && action.kind != ActionKind::kReinitialise) {
        json["instance"] = action.instance;
    }
    // Adds the parameter's name when it is known. ActionFromJson never reads it, so it serves only
    // whoever reads the file.
    const auto name = [&] {
        if (facts != nullptr && action.parameter < facts->parameters.size()) {
            json["name"] = facts->parameters[action.parameter].name;
        }
    };
    switch (action.kind) {
        case ActionKind::kInstantiate: case ActionKind::kResize: json["size"] = SizeText(action.size); break;
        case ActionKind::kSet:
            json["parameter"] = action.parameter;
            name();
            if (action.text) {
                PutText(json, *action.text);
            } else {
                json["value"] = NumberJson(action.value);
            }
            break;
        case ActionKind::kSetBin:
            json["parameter"] = action.parameter;
            name();
            json["bin"] = action.element;
            json["value"] = NumberJson(action.value);
            break;
        case ActionKind::kTime: json["seconds"] = NumberJson(action.value); break;
        case ActionKind::kBeat:
            json["tempo"] = NumberJson(action.value);
            json["phase"] = NumberJson(action.phase);
            break;
        case ActionKind::kFrame:
            json["inputs"] = action.inputs;
            json["input_size"] = SizeText(action.size);
            json["target"] = action.floatTarget ? "rgba32f" : "rgba8";
            break;
        case ActionKind::kProbe:
            json["code"] = action.code;
            json["handle"] = action.nullHandle ? "null" : "past-table";
            // A null-handle probe targets no instance, so its key is removed.
            if (action.nullHandle) json.erase("instance");
            break;
        default: break;
    }
    return json;
}

std::optional<Action> ActionFromJson(const nlohmann::json& json) {
    if (!json.is_object()) return std::nullopt;
    Action action;
    const std::string kind = json.value("action", "");
    const auto found = std::find_if(std::begin(kKindNames), std::end(kKindNames),
                                    [&](const auto& entry) { return kind == entry.name; });
    if (found == std::end(kKindNames)) return std::nullopt;
    action.kind = found->kind;
    // A missing instance reads as 0. json.value throws on a field of the wrong type, which
    // ReadSequenceFile catches.
    action.instance = json.value("instance", 0);
    const auto size = [&](const char* key) { return ParseSize(json.value(key, "")); };
    const auto number = [&](const char* key) { return json.contains(key) ? NumberFromJson(json[key]) : std::nullopt; };
    switch (action.kind) {
        case ActionKind::kInstantiate: case ActionKind::kResize: {
            const auto parsed = size("size");
            if (!parsed) return std::nullopt;
            action.size = *parsed;
            break;
        }
        // Set and set-bin share one parse. A text is checked first and makes the set textual;
        // otherwise a value is required.
        case ActionKind::kSet: case ActionKind::kSetBin: {
            action.parameter = json.value("parameter", 0u);
            action.element = json.value("bin", 0u);
            if (const auto text = TextFromJson(json)) {
                action.text = *text;
            } else if (const auto value = number("value")) {
                action.value = *value;
            } else {
                return std::nullopt;
            }
            break;
        }
        // Missing time and beat fields fall back to 0 s, 120 bpm and phase 0, whereas sizes must
        // be present.
        case ActionKind::kTime: action.value = number("seconds").value_or(0.0); break;
        case ActionKind::kBeat:
            action.value = number("tempo").value_or(120.0);
            action.phase = number("phase").value_or(0.0);
            break;
        case ActionKind::kFrame: {
            action.inputs = json.value("inputs", 0u);
            const auto parsed = size("input_size");
            if (!parsed) return std::nullopt;
            action.size = *parsed;
            action.floatTarget = json.value("target", "") == "rgba32f";
            break;
        }
        case ActionKind::kProbe:
            action.code = json.value("code", 0u);
            action.nullHandle = json.value("handle", "") == "null";
            break;
        default: break;
    }
    return action;
}

std::string ActionText(const Action& action, const PluginFacts* facts) {
    // Instances show as "#N", as in "release #2".
    const std::string on = " #" + std::to_string(action.instance);
    switch (action.kind) {
        case ActionKind::kInstantiate: return "instantiate" + on + " at " + SizeText(action.size);
        case ActionKind::kRelease: return "release" + on;
        case ActionKind::kResize: return "resize" + on + " to " + SizeText(action.size);
        case ActionKind::kSet:
            return "set" + on + " " + ParameterName(facts, action.parameter) + " to " +
                   (action.text ? "a text of " + std::to_string(action.text->size()) + " bytes" : FloatText(action.value));
        case ActionKind::kSetBin:
            return "set" + on + " " + ParameterName(facts, action.parameter) + " bin " + std::to_string(action.element) +
                   " to " + FloatText(action.value);
        case ActionKind::kTime: return "time" + on + " " + FloatText(action.value) + " s";
        case ActionKind::kBeat: return "beat" + on + " " + FloatText(action.value) + " bpm, bar phase " + FloatText(action.phase);
        case ActionKind::kFrame:
            return "frame" + on + (action.inputs == 0 ? " without inputs"
                                                      : " with " + std::to_string(action.inputs) +
                                                            (action.inputs == 1 ? " input of " : " inputs of ") +
                                                            SizeText(action.size)) +
                   (action.floatTarget ? " into RGBA32F" : " into RGBA8");
        case ActionKind::kNewContext: return "new GL context (every instance released first)";
        case ActionKind::kReinitialise: return "deinitialise and initialise (codes 2 and 34)";
        case ActionKind::kProbe:
            return "probe: " + CodeText(action.code) +
                   (action.nullHandle ? " with a null handle" : " on" + on + " naming an index past the table");
    }
    // Reached only for a kind outside the cases of the switch.
    return "";
}

// Instances are numbered 1, 2, and so on, in the order of their first instantiate. An action
// naming an instance that no earlier instantiate introduced keeps its number. Example: instantiate
// #3, instantiate #5, release #3 becomes instantiate #1, instantiate #2, release #1.
std::vector<Action> Renumbered(std::vector<Action> actions) {
    std::map<int, int> numbers;
    for (Action& action : actions) {
        if (action.kind == ActionKind::kInstantiate && numbers.count(action.instance) == 0) {
            const int next = static_cast<int>(numbers.size()) + 1;
            numbers[action.instance] = next;
        }
        const auto found = numbers.find(action.instance);
        if (found != numbers.end()) action.instance = found->second;
    }
    return actions;
}

std::string Finding::Signature() const {
    std::string code;
    const std::size_t at = call.find("code ");
    // Takes "code " up to the next space: a call "code 17 (process frame), ..." gives "code 17".
    // With no later space, the substring runs to the end.
    if (at != std::string::npos) code = call.substr(at, call.find(' ', at + 5) - at);
    // Only crashes compare messages, so two hangs, or two state findings, in the same call match
    // however their wording differs, as with "hang|code 17|".
    return kind + "|" + code + "|" + (kind == "crash" ? message : "");
}

nlohmann::json FindingJson(const Finding& finding) {
    return {{"kind", finding.kind}, {"message", finding.message}, {"call", finding.call}, {"action", finding.action}};
}

Finding FindingFromJson(const nlohmann::json& json) {
    // A missing action index reads as -1.
    return Finding{json.value("kind", ""), json.value("message", ""), json.value("call", ""), json.value("action", -1)};
}

std::optional<std::vector<Action>> ReadSequenceFile(const std::string& path, std::string& error) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "cannot open '" + path + "'";
        return std::nullopt;
    }
    // Parsing without exceptions turns malformed JSON into a discarded value, which is reported
    // below like a wrong shape.
    const nlohmann::json json = nlohmann::json::parse(file, nullptr, false);
    if (json.is_discarded() || !json.is_object() || !json.contains("actions") || !json["actions"].is_array()) {
        error = "'" + path + "' is not a sequence file (a JSON object with an \"actions\" array)";
        return std::nullopt;
    }
    std::vector<Action> actions;
    for (const nlohmann::json& entry : json["actions"]) {
        std::optional<Action> action;
        try {
            action = ActionFromJson(entry);
        } catch (const nlohmann::json::exception&) {  // a field of the wrong type
        }
        if (!action) {
            // The message counts actions from 1 and shows the offending entry as JSON.
            error = "'" + path + "': action " + std::to_string(actions.size() + 1) + " is not one the fuzzer writes: " +
                    entry.dump();
            return std::nullopt;
        }
        actions.push_back(*action);
    }
    return actions;
}

}  // namespace ffgl_validate
