/*
 * Builds keyframe tracks from --key text or from a JSON key file, and samples them. Both parsers
 * check every key, refuse an empty key list, and sort with a stable sort, so keys at equal times
 * keep their given order. ValueAt relies on that sorted, non-empty list. Every error is thrown as
 * InputError naming the option or the file.
 */
#include "tools/render/key_tracks.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "tools/render/parameter_assignment.h"
#include "tools/render/render_error.h"

namespace zelto::tools {
namespace {

void SortKeys(KeyTrack& track) {
    std::stable_sort(track.keys.begin(), track.keys.end(),
                     [](const Keyframe& a, const Keyframe& b) { return a.seconds < b.seconds; });
}

Ease ParseEase(const std::string& path, const std::string& name, const nlohmann::json& ease) {
    if (ease == "linear") return Ease::kLinear;
    if (ease == "step") return Ease::kStep;
    if (ease == "smooth") return Ease::kSmooth;
    throw InputError(path, "\"" + name + "\": ease must be \"linear\", \"step\" or \"smooth\", not " + ease.dump());
}

// Accepts either a bare list of keys or an object with "keys" and an optional "ease"; the bare
// form, and an object without "ease", use linear.
KeyTrack TrackFromJson(const std::string& path, const std::string& name, const nlohmann::json& value) {
    KeyTrack track{name, path, Ease::kLinear, {}};
    const nlohmann::json* keys = &value;
    if (value.is_object()) {
        for (const auto& [field, content] : value.items()) {
            if (field != "keys" && field != "ease") {
                throw InputError(path, "\"" + name + "\": unknown field \"" + field + "\" (use \"keys\" and \"ease\")");
            }
        }
        if (!value.contains("keys")) throw InputError(path, "\"" + name + "\" has no \"keys\"");
        if (value.contains("ease")) track.ease = ParseEase(path, name, value["ease"]);
        keys = &value["keys"];
    }
    if (!keys->is_array() || keys->empty()) {
        throw InputError(path, "\"" + name + "\": keys must be a non-empty list of [seconds, value] pairs");
    }
    for (const nlohmann::json& key : *keys) {
        // Both seconds and value must be JSON numbers, so a quoted "1" is refused.
        if (!key.is_array() || key.size() != 2 || !key[0].is_number() || !key[1].is_number()) {
            throw InputError(path, "\"" + name + "\": each key must be [seconds, value], not " + key.dump());
        }
        track.keys.push_back(Keyframe{key[0].get<double>(), key[1].get<float>()});
    }
    SortKeys(track);
    return track;
}

}  // namespace

float KeyTrack::ValueAt(double seconds) const {
    // Times outside the keys hold the end values; this also covers a one-key track, so the search
    // below always has a key on each side.
    if (seconds <= keys.front().seconds) return keys.front().value;
    if (seconds >= keys.back().seconds) return keys.back().value;
    // upper_bound finds the first key strictly after seconds; with keys at 1 and 3 and seconds 2,
    // after is the key at 3 and before the key at 1. Of several keys at one time, before is the
    // last, so a jump lands exactly at that time.
    const auto next = std::upper_bound(keys.begin(), keys.end(), seconds,
                                       [](double t, const Keyframe& key) { return t < key.seconds; });
    const Keyframe& after = *next;
    const Keyframe& before = *(next - 1);
    if (ease == Ease::kStep) return before.value;
    // Keys (1, 10) and (3, 20) at 2.5 s: mix is 0.75 and linear gives 17.5; smooth maps 0.75 to
    // 0.84375, giving 18.4375.
    double mix = (seconds - before.seconds) / (after.seconds - before.seconds);
    if (ease == Ease::kSmooth) mix = mix * mix * (3.0 - 2.0 * mix);
    return static_cast<float>(before.value + (after.value - before.value) * mix);
}

KeyTrack ParseKeyOption(const std::string& text) {
    const std::size_t equals = text.find('=');
    // A missing '=' and an empty name, as in text starting with '=', are both refused.
    if (equals == std::string::npos || equals == 0) {
        throw InputError("--key", "'" + text + "' is not of the form Name=t0:v0,t1:v1,...");
    }
    KeyTrack track{text.substr(0, equals), "--key", Ease::kLinear, {}};
    std::stringstream list(text.substr(equals + 1));
    std::string pair;
    // Pairs split on commas, and each pair on its first colon; an empty pair between two commas
    // has no colon and fails.
    while (std::getline(list, pair, ',')) {
        const std::size_t colon = pair.find(':');
        const std::optional<double> seconds =
            colon == std::string::npos ? std::nullopt : ParseNumber(pair.substr(0, colon));
        const std::optional<double> value =
            colon == std::string::npos ? std::nullopt : ParseNumber(pair.substr(colon + 1));
        if (!seconds || !value) throw InputError("--key", "'" + pair + "' in '" + text + "' is not seconds:value");
        track.keys.push_back(Keyframe{*seconds, static_cast<float>(*value)});
    }
    // Reached with "Name=" and nothing after it, where getline yields no pair at all.
    if (track.keys.empty()) throw InputError("--key", "'" + text + "' has no keys");
    SortKeys(track);
    return track;
}

std::vector<KeyTrack> LoadKeyFile(const std::string& path) {
    std::ifstream file(path);
    if (!file) throw InputError(path, "cannot read the key file");
    nlohmann::json document;
    try {
        document = nlohmann::json::parse(file);
    } catch (const nlohmann::json::parse_error& error) {
        // "[json.exception.parse_error.101] parse error at line 2, column 4: ..." without the tag.
        std::string reason = error.what();
        const std::size_t tagEnd = reason.find("] ");
        if (tagEnd != std::string::npos) reason = reason.substr(tagEnd + 2);
        throw InputError(path, "bad JSON: " + reason);
    }
    // An empty object is refused, so a file always yields at least one track; names are not
    // checked against any plugin here.
    if (!document.is_object() || document.empty()) {
        throw InputError(path, "the key file must be a JSON object of parameter names");
    }
    std::vector<KeyTrack> tracks;
    // An nlohmann object iterates its keys in sorted order, so tracks come out alphabetically
    // rather than in file order.
    for (const auto& [name, value] : document.items()) tracks.push_back(TrackFromJson(path, name, value));
    return tracks;
}

}  // namespace zelto::tools
