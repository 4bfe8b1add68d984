// --keep-audio: the input's audio packets, unchanged, on their way from the demuxing thread to
// the muxing thread. Timestamps are shifted so that the first rendered video frame is at 0.
#pragma once

#include <deque>
#include <mutex>

#include "tools/render/av_support.h"

namespace zelto::tools {

class AudioPassThrough {
public:
    // `clipStartSeconds` is where the render starts in the clip (--start).
    AudioPassThrough(const AVStream& input, double clipStartSeconds);
    ~AudioPassThrough();
    AudioPassThrough(const AudioPassThrough&) = delete;
    AudioPassThrough& operator=(const AudioPassThrough&) = delete;

    const AVCodecParameters& Parameters() const { return *parameters_; }
    AVRational TimeBase() const { return timeBase_; }

    // A packet of the audio stream (any thread); packets before the start are dropped.
    void Push(const AVPacket& packet);
    // The packets pushed so far, in order, for the muxer.
    std::deque<PacketPtr> Take();

private:
    AVCodecParameters* parameters_ = nullptr;
    AVRational timeBase_;
    std::int64_t startPts_ = 0;
    std::mutex mutex_;
    std::deque<PacketPtr> packets_;
};

}  // namespace zelto::tools
