// Drives keyed parameters frame by frame. Tracks are resolved against the plugin's parameter
// table once; each frame sends only the values that changed. Values outside a parameter's
// range are clamped to it, with one warning per parameter naming the first frame it happened.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/render/key_tracks.h"

namespace zelto::host {
class PluginInstance;
class PluginLibrary;
}  // namespace zelto::host

namespace zelto::tools {

class Automation {
public:
    // Throws InputError naming the track's origin for an unknown or text parameter.
    Automation(host::PluginLibrary& library, std::vector<KeyTrack> tracks);

    // Sets every keyed parameter for the frame at `clipSeconds`. Throws host::HostError when
    // the plugin refuses a value.
    void Apply(host::PluginInstance& instance, std::int64_t frameIndex, double clipSeconds);

    bool Empty() const { return tracks_.empty(); }

private:
    struct ResolvedTrack {
        KeyTrack track;
        std::uint32_t index = 0;
        float min = 0.0f;
        float max = 1.0f;
        bool whole = false;  // integer parameters take whole values
        bool warned = false;
        bool sent = false;
        float lastSent = 0.0f;
    };
    std::vector<ResolvedTrack> tracks_;
};

}  // namespace zelto::tools
