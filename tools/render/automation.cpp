/*
 * Resolves each keyed track to a plugin parameter index once. On every frame it then evaluates the
 * tracks at the clip time, rounds or clamps each value and sends only the values that differ from
 * the last one sent. The warned, sent and lastSent fields carry over from frame to frame. Skipping
 * unchanged values therefore relies on Apply being called on the same plugin instance each time.
 */
#include "tools/render/automation.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <utility>

#include "host/host_error.h"
#include "host/plugin_instance.h"
#include "host/plugin_library.h"
#include "tools/render/parameter_assignment.h"
#include "tools/render/render_error.h"

namespace zelto::tools {

Automation::Automation(host::PluginLibrary& library, std::vector<KeyTrack> tracks) {
    for (KeyTrack& track : tracks) {
        const std::optional<std::uint32_t> index = library.FindParameter(track.name);
        if (!index) {
            throw InputError(track.origin, "the plugin has no parameter '" + track.name +
                                               "'; it has: " + ParameterNameList(library));
        }
        const ffgl::Value type = library.ParameterType(*index);
        // Text and file parameters hold no number to interpolate, so keying them is an input
        // error.
        if (type == ffgl::kTypeText || type == ffgl::kTypeFile) {
            throw InputError(track.origin, "parameter '" + track.name + "' takes text and cannot be keyed");
        }
        ResolvedTrack resolved;
        resolved.index = *index;
        resolved.whole = type == ffgl::kTypeInteger;
        // Option and boolean parameters are forced to step easing, so a key never lands between
        // two choices.
        if (type == ffgl::kTypeOption || type == ffgl::kTypeBoolean) track.ease = Ease::kStep;
        // Without a reported range, ResolvedTrack's default 0..1 stays. Sorting the bounds keeps
        // std::clamp's low <= high precondition even for a reversed range.
        if (const std::optional<host::ParameterRange> range = library.Range(*index)) {
            resolved.min = std::min(range->min, range->max);
            resolved.max = std::max(range->min, range->max);
        }
        resolved.track = std::move(track);
        // A later track for the same parameter replaces an earlier one (--key after --param).
        tracks_.erase(std::remove_if(tracks_.begin(), tracks_.end(),
                                     [&](const ResolvedTrack& other) { return other.index == resolved.index; }),
                      tracks_.end());
        tracks_.push_back(std::move(resolved));
    }
}

void Automation::Apply(host::PluginInstance& instance, std::int64_t frameIndex, double clipSeconds) {
    for (ResolvedTrack& resolved : tracks_) {
        float value = resolved.track.ValueAt(clipSeconds);
        // Rounding comes before clamping: an integer parameter keyed at 2.6 becomes 3, then it is
        // checked against the range.
        if (resolved.whole) value = std::round(value);
        const float clamped = std::clamp(value, resolved.min, resolved.max);
        // Only the first clamp of each track is reported, so a track that stays out of range does
        // not flood stderr once per frame.
        if (clamped != value && !resolved.warned) {
            std::fprintf(stderr,
                         "zelto_render: warning: %s = %g at frame %lld (%.3f s) is outside %g..%g; clamped to %g "
                         "(later clamps of %s are not reported)\n",
                         resolved.track.name.c_str(), static_cast<double>(value), static_cast<long long>(frameIndex),
                         clipSeconds, static_cast<double>(resolved.min), static_cast<double>(resolved.max),
                         static_cast<double>(clamped), resolved.track.name.c_str());
            resolved.warned = true;
        }
        // Comparing the clamped value means a track held past its range's edge is sent once, not
        // on every frame.
        if (resolved.sent && resolved.lastSent == clamped) continue;
        if (instance.SetParameter(resolved.index, clamped) != ffgl::kSuccess) {
            throw host::HostError("the plugin refused " + resolved.track.name + "=" + std::to_string(clamped) +
                                  " at frame " + std::to_string(frameIndex));
        }
        resolved.sent = true;
        resolved.lastSent = clamped;
    }
}

}  // namespace zelto::tools
