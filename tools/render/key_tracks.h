// Parameter automation: keyframes per parameter, in seconds of clip time (the host time the
// plugin gets, less --time-start). Between keys the value follows the track's ease; before the
// first key and after the last one it holds.
//   --key Name=t0:v0,t1:v1,...      linear keys on the command line
//   --key-file keys.json            {"Name": [[t, v], ...],
//                                    "Other": {"ease": "linear" | "step" | "smooth", "keys": [[t, v], ...]}}
#pragma once

#include <string>
#include <vector>

namespace zelto::tools {

enum class Ease { kLinear, kStep, kSmooth };

struct Keyframe {
    double seconds = 0.0;
    float value = 0.0f;
};

struct KeyTrack {
    std::string name;
    std::string origin;  // where it was given ("--key", the key file), for messages
    Ease ease = Ease::kLinear;
    std::vector<Keyframe> keys;  // sorted by time, at least one

    float ValueAt(double seconds) const;
};

// Throws InputError naming "--key" and the problem.
KeyTrack ParseKeyOption(const std::string& text);

// Throws InputError naming the file: unreadable, bad JSON, or not of the form above.
std::vector<KeyTrack> LoadKeyFile(const std::string& path);

}  // namespace zelto::tools
