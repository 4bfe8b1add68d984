/*
 * Turns a FrameSource's pictures into numbered output frames. It either passes clip frames through
 * at their own times or resamples them to a constant rate. The constructor chooses the mode and
 * seeks the source, so the schedule must be the source's only reader afterwards. index_ counts the
 * frames handed out and drives both the frame limit and the resampled times.
 */
#include "tools/render/frame_schedule.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace zelto::tools {
namespace {

// Timestamps are rationals rounded to doubles: frames this close to a boundary count as on it.
constexpr double kTimeEpsilon = 1e-6;

}  // namespace

FrameSchedule::FrameSchedule(FrameSource& source, const ScheduleOptions& options)
    : source_(source), options_(options) {
    // Only finite clips are resampled: endless sources already tick at the chosen rate.
    resample_ = options.frameRate.has_value() && !source.Info().endless;
    // An endless source with neither --frames nor --duration would never stop, so it gets
    // kEndlessDefaultFrames frames.
    if (source.Info().endless && !options_.frameLimit && !options_.durationSeconds) {
        options_.frameLimit = kEndlessDefaultFrames;
    }
    source_.Seek(options_.startSeconds);
}

bool FrameSchedule::PastEnd(double outputSeconds) const {
    if (options_.frameLimit && index_ >= *options_.frameLimit) return true;
    // With duration 1.0 s at 25 fps, the frame at 0.96 s is kept and the one at 1.0 s ends the
    // output.
    return options_.durationSeconds && outputSeconds >= *options_.durationSeconds - kTimeEpsilon;
}

bool FrameSchedule::Next(host::Rgba8Image& picture, ScheduledFrame& frame) {
    return resample_ ? NextResampled(picture, frame) : NextAsIs(picture, frame);
}

bool FrameSchedule::NextAsIs(host::Rgba8Image& picture, ScheduledFrame& frame) {
    double seconds = 0.0;
    while (source_.Next(picture, seconds)) {
        // Seek may land before the start, so earlier frames are read and dropped here.
        if (seconds < options_.startSeconds - kTimeEpsilon) continue;
        const double outputSeconds = seconds - options_.startSeconds;
        if (PastEnd(outputSeconds)) return false;
        frame = ScheduledFrame{index_++, seconds, outputSeconds};
        return true;
    }
    return false;
}

bool FrameSchedule::NextResampled(host::Rgba8Image& picture, ScheduledFrame& frame) {
    // Times come from the output index, not the source: with --fps 10 and --start 2, index 3 is
    // 0.3 s out and 2.3 s in the clip.
    const double outputSeconds = static_cast<double>(index_) / *options_.frameRate;
    const double clipSeconds = options_.startSeconds + outputSeconds;
    if (PastEnd(outputSeconds)) return false;
    for (;;) {
        if (!havePending_ && !exhausted_) {
            havePending_ = source_.Next(pending_, pendingSeconds_);
            exhausted_ = !havePending_;
        }
        // The first frame shown is the first one of the clip even when it starts late.
        if (havePending_ && (pendingSeconds_ <= clipSeconds + kTimeEpsilon || !haveCurrent_)) {
            std::swap(current_, pending_);
            currentSeconds_ = pendingSeconds_;
            haveCurrent_ = true;
            havePending_ = false;
            continue;
        }
        break;
    }
    if (!haveCurrent_) return false;
    if (exhausted_) {
        const double sourceFrameRate = source_.Info().frameRate > 0.0 ? source_.Info().frameRate : *options_.frameRate;
        // After the source ends, the last frame stays on show for one source frame duration. A
        // last frame at 4.96 s in a 25 fps clip covers clip times up to 5.0 s. When the source
        // rate is unknown, the output rate stands in.
        if (clipSeconds >= currentSeconds_ + 1.0 / sourceFrameRate - kTimeEpsilon) return false;
    }
    // A copy, because the same current frame may serve several output frames.
    picture = current_;
    frame = ScheduledFrame{index_++, clipSeconds, outputSeconds};
    return true;
}

std::int64_t FrameSchedule::EstimatedTotal() const {
    const SourceInfo& info = source_.Info();
    const double rate = options_.frameRate.value_or(info.frameRate);
    double total = 0.0;
    if (!info.endless && info.frameCount > 0 && info.frameRate > 0.0) {
        const double clipSeconds = static_cast<double>(info.frameCount) / info.frameRate;
        // The clip's length from its frame count, less the start, at the output rate: 250 frames
        // at 25 fps with --start 2 give 8 s × 25 = 200.
        total = std::max(0.0, clipSeconds - options_.startSeconds) * rate;
    }
    if (options_.durationSeconds && rate > 0.0) {
        const double limited = *options_.durationSeconds * rate;
        // A duration caps a known total and stands in for an unknown one; the frame limit below
        // does the same.
        total = total > 0.0 ? std::min(total, limited) : limited;
    }
    auto frames = static_cast<std::int64_t>(std::llround(total));
    if (options_.frameLimit) frames = frames > 0 ? std::min(frames, *options_.frameLimit) : *options_.frameLimit;
    return frames;
}

}  // namespace zelto::tools
