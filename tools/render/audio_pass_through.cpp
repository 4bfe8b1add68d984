/*
 * Copies the input audio stream's codec parameters once, then queues clones of its packets,
 * shifted so the render's start becomes time 0. Push and Take guard the one deque with one mutex,
 * so a demuxing thread and a muxing thread can call them at the same time.
 */
#include "tools/render/audio_pass_through.h"

#include <cmath>
#include <new>
#include <utility>

namespace zelto::tools {

AudioPassThrough::AudioPassThrough(const AVStream& input, double clipStartSeconds)
    : parameters_(avcodec_parameters_alloc()), timeBase_(input.time_base) {
    if (parameters_ == nullptr || avcodec_parameters_copy(parameters_, input.codecpar) < 0) {
        avcodec_parameters_free(&parameters_);
        throw std::bad_alloc();
    }
    const std::int64_t streamStart = input.start_time != AV_NOPTS_VALUE ? input.start_time : 0;
    // The offset is in stream time-base units. With time base 1/48000, no start_time and
    // clipStartSeconds 2.5, startPts_ is 120000.
    startPts_ = streamStart + static_cast<std::int64_t>(std::llround(clipStartSeconds / av_q2d(timeBase_)));
}

AudioPassThrough::~AudioPassThrough() { avcodec_parameters_free(&parameters_); }

void AudioPassThrough::Push(const AVPacket& packet) {
    if (packet.pts == AV_NOPTS_VALUE || packet.pts < startPts_) return;
    PacketPtr copy(av_packet_clone(&packet));
    if (!copy) throw std::bad_alloc();
    copy->pts -= startPts_;
    if (copy->dts != AV_NOPTS_VALUE) copy->dts -= startPts_;
    std::lock_guard<std::mutex> lock(mutex_);
    packets_.push_back(std::move(copy));
}

std::deque<PacketPtr> AudioPassThrough::Take() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Exchanging with an empty deque hands each packet out exactly once.
    return std::exchange(packets_, {});
}

}  // namespace zelto::tools
