// What the fuzzer does to a plugin, one host action at a time, as generated from a seed, as
// written to a replay file (JSON) and as printed. Instances are named by number (#1, #2, ...)
// in the order the sequence makes them; an action on an instance that is not alive does nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/ffgl_validate/options.h"
#include "tools/ffgl_validate/plugin_facts.h"

namespace ffgl_validate {

enum class ActionKind {
    kInstantiate,   // code 18 at a size
    kRelease,       // code 19
    kResize,        // code 23
    kSet,           // code 8: a value, or a text for a text parameter
    kSetBin,        // code 37: one element (bin) of a buffer parameter
    kTime,          // code 20
    kBeat,          // code 38
    kFrame,         // code 17 into a host framebuffer of the instance's size, with or without inputs
    kNewContext,    // every instance released, then a new GL context made current
    kReinitialise,  // codes 2 and 34, with no instance alive
    kProbe,         // strict profile: a request with a null handle, or naming an index past the table
};

struct Action {
    ActionKind kind = ActionKind::kFrame;
    int instance = 0;
    RenderSize size;          // instantiate, resize; frame: the input pictures' size
    std::uint32_t parameter = 0;
    std::uint32_t element = 0;  // set-bin
    double value = 0.0;       // set, set-bin; time in seconds; beat tempo
    double phase = 0.0;       // beat
    std::optional<std::string> text;  // set of a text parameter
    std::uint32_t inputs = 0;   // frame
    bool floatTarget = false;   // frame: an RGBA32F host framebuffer, checked for NaN and Inf
    std::uint32_t code = 0;     // probe
    bool nullHandle = false;    // probe: a null handle (else an index past the table)
};

// A sequence of host actions from `seed`: its length and sizes scale with the strictness and
// stay within --size; values stay within what hosts send unless the profile is strict.
std::vector<Action> GenerateSequence(const PluginFacts& facts, const Options& options, std::uint64_t seed);

nlohmann::json ActionJson(const Action& action, const PluginFacts* facts = nullptr);
std::optional<Action> ActionFromJson(const nlohmann::json& json);

// "set #1 parameter 2 'Mode' to 1", "frame #2 with 1 input of 64x36 into RGBA8".
std::string ActionText(const Action& action, const PluginFacts* facts = nullptr);

// The instances renumbered #1, #2, ... in the order the sequence makes them.
std::vector<Action> Renumbered(std::vector<Action> actions);

// What a sequence found, and where: the action it happened in (the number of actions for the
// end of the sequence, where every instance is released and the GL objects counted).
struct Finding {
    std::string kind;  // "crash", "hang", "state", "leak", "non-finite", "exception"
    std::string message;
    std::string call;  // the call it happened in, or the last call before a crash or a hang
    int action = -1;

    // Two findings are the same when they are of one kind, in a call of one code (and for a
    // crash, by one signal or exception): what shrinking keeps.
    std::string Signature() const;
};

nlohmann::json FindingJson(const Finding& finding);
Finding FindingFromJson(const nlohmann::json& json);

// A sequence file: {"actions": [...]} and whatever else the writer adds. Nullopt with `error`
// set when it cannot be read.
std::optional<std::vector<Action>> ReadSequenceFile(const std::string& path, std::string& error);

}  // namespace ffgl_validate
