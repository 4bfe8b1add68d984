// Which pictures become output frames and at what times. By default every frame of a clip is
// rendered at its own timestamp (variable frame rates stay variable); --start and --duration
// cut the clip, --frames limits the count, and --fps resamples a clip to a constant rate (each
// output frame shows the latest clip frame at or before its time). Endless sources (the demo,
// still images) already run at the chosen rate and default to kEndlessDefaultFrames frames.
#pragma once

#include <cstdint>
#include <optional>

#include "host/image.h"
#include "tools/render/frame_source.h"

namespace zelto::tools {

inline constexpr std::int64_t kEndlessDefaultFrames = 24;

struct ScheduleOptions {
    double startSeconds = 0.0;
    std::optional<double> durationSeconds;
    std::optional<std::int64_t> frameLimit;
    std::optional<double> frameRate;  // resample a clip to this rate
};

struct ScheduledFrame {
    std::int64_t index = 0;
    double clipSeconds = 0.0;    // time in the clip (the host time follows it)
    double outputSeconds = 0.0;  // timestamp in the output, 0 for the first frame
};

class FrameSchedule {
public:
    // Seeks the source to the start.
    FrameSchedule(FrameSource& source, const ScheduleOptions& options);

    // The next output frame's picture and times; false after the last one.
    bool Next(host::Rgba8Image& picture, ScheduledFrame& frame);

    // How many frames there will be, for the progress line; 0 when not known.
    std::int64_t EstimatedTotal() const;

private:
    bool NextAsIs(host::Rgba8Image& picture, ScheduledFrame& frame);
    bool NextResampled(host::Rgba8Image& picture, ScheduledFrame& frame);
    bool PastEnd(double outputSeconds) const;

    FrameSource& source_;
    ScheduleOptions options_;
    bool resample_ = false;
    std::int64_t index_ = 0;
    // Resampling keeps the frame on show and the next one read ahead.
    host::Rgba8Image current_;
    host::Rgba8Image pending_;
    double currentSeconds_ = 0.0;
    double pendingSeconds_ = 0.0;
    bool haveCurrent_ = false;
    bool havePending_ = false;
    bool exhausted_ = false;
};

}  // namespace zelto::tools
