// Clips, image sequences and still images read with FFmpeg: demuxing, decoding, and the
// conversion to premultiplied RGBA at the output size with rows bottom-up.
#include <cerrno>
#include <cmath>
#include <filesystem>
#include <string>

extern "C" {
#include <libavutil/pixdesc.h>
}

#include "host/image_io.h"
#include "tools/render/audio_pass_through.h"
#include "tools/render/av_support.h"
#include "tools/render/demo_source.h"
#include "tools/render/frame_source.h"
#include "tools/render/render_error.h"

namespace zelto::tools {
namespace {

bool IsPattern(const std::string& path) { return path.find('%') != std::string::npos; }

// FFmpeg's own VP9 decoder drops the alpha that WebM keeps beside the picture; libvpx reads it.
const AVCodec* FindDecoder(const AVStream& stream) {
    if (stream.codecpar->codec_id == AV_CODEC_ID_VP9) {
        const AVDictionaryEntry* alphaMode = av_dict_get(stream.metadata, "alpha_mode", nullptr, 0);
        if (alphaMode != nullptr && std::string(alphaMode->value) == "1") {
            if (const AVCodec* libvpx = avcodec_find_decoder_by_name("libvpx-vp9")) return libvpx;
        }
    }
    return avcodec_find_decoder(stream.codecpar->codec_id);
}

class MediaSource : public FrameSource {
public:
    explicit MediaSource(const std::string& path) : path_(path) {
        if (!IsPattern(path) && !std::filesystem::exists(path)) throw InputError(path, "no such file");
        AVFormatContext* raw = nullptr;
        int result = avformat_open_input(&raw, path.c_str(), nullptr, nullptr);
        if (result == AVERROR(ENOENT)) throw InputError(path, "no such file");
        if (result < 0) {
            throw InputError(path, "not a video or image file that FFmpeg can read (" + AvErrorText(result) + ")");
        }
        format_.reset(raw);
        result = avformat_find_stream_info(format_.get(), nullptr);
        if (result < 0) throw InputError(path, "cannot read its streams (" + AvErrorText(result) + ")");
        OpenVideoStream();
        const int audio = av_find_best_stream(format_.get(), AVMEDIA_TYPE_AUDIO, -1, streamIndex_, nullptr, 0);
        if (audio >= 0) audioStream_ = format_->streams[audio];
        FillInfo();
        packet_ = MakePacket();
        frame_ = MakeFrame();
    }

    const SourceInfo& Info() const override { return info_; }
    const AVStream* AudioStream() const override { return audioStream_; }
    void SetAudioPassThrough(AudioPassThrough* audio) override { audio_ = audio; }

    // Image containers (a lone PNG, JPEG, ...) without a '%' pattern are stills.
    bool IsStill() const {
        const std::string name = format_->iformat->name;
        return !IsPattern(path_) && (name == "image2" || (name.size() > 5 && name.substr(name.size() - 5) == "_pipe"));
    }

    void SetOutputSize(std::uint32_t width, std::uint32_t height) override {
        width_ = width;
        height_ = height;
    }

    void Seek(double seconds) override {
        if (seconds <= 0.0) return;
        const AVRational timeBase = format_->streams[streamIndex_]->time_base;
        const auto target = startPts_ + static_cast<std::int64_t>(seconds / av_q2d(timeBase));
        // A container that cannot seek is read from the start; the schedule drops early frames.
        if (av_seek_frame(format_.get(), streamIndex_, target, AVSEEK_FLAG_BACKWARD) >= 0) {
            avcodec_flush_buffers(decoder_.get());
        }
    }

    bool Next(host::Rgba8Image& picture, double& timeSeconds) override {
        for (;;) {
            const int received = avcodec_receive_frame(decoder_.get(), frame_.get());
            if (received == 0) {
                timeSeconds = FrameTime(*frame_);
                Convert(*frame_, picture);
                av_frame_unref(frame_.get());
                return true;
            }
            if (received == AVERROR_EOF) return false;
            if (received != AVERROR(EAGAIN)) {
                throw InputError(path_, "cannot decode a frame (" + AvErrorText(received) + ")");
            }
            FeedDecoder();
        }
    }

private:
    void OpenVideoStream() {
        const int index = av_find_best_stream(format_.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        // Containers such as .mov drop a track without samples: nothing at all is an empty clip.
        if (format_->nb_streams == 0) throw InputError(path_, "has no frames (the clip is empty)");
        if (index == AVERROR_STREAM_NOT_FOUND) throw InputError(path_, "has no video stream");
        if (index < 0) throw InputError(path_, "no usable video stream (" + AvErrorText(index) + ")");
        streamIndex_ = index;
        const AVStream& stream = *format_->streams[index];
        const AVCodec* codec = FindDecoder(stream);
        if (codec == nullptr) {
            throw InputError(path_, std::string("unsupported video codec '") +
                                        avcodec_get_name(stream.codecpar->codec_id) + "' (no decoder)");
        }
        decoder_.reset(avcodec_alloc_context3(codec));
        if (!decoder_) throw std::bad_alloc();
        int result = avcodec_parameters_to_context(decoder_.get(), stream.codecpar);
        if (result >= 0) result = avcodec_open2(decoder_.get(), codec, nullptr);
        if (result < 0) {
            throw InputError(path_, std::string("cannot open the ") + codec->name + " decoder (" +
                                        AvErrorText(result) + ")");
        }
        if (decoder_->width <= 0 || decoder_->height <= 0) throw InputError(path_, "the video has no picture size");
        startPts_ = stream.start_time != AV_NOPTS_VALUE ? stream.start_time : 0;
    }

    void FillInfo() {
        const AVStream& stream = *format_->streams[streamIndex_];
        info_.width = static_cast<std::uint32_t>(decoder_->width);
        info_.height = static_cast<std::uint32_t>(decoder_->height);
        const AVRational rate = stream.avg_frame_rate.num > 0 ? stream.avg_frame_rate : stream.r_frame_rate;
        info_.frameRate = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 0.0;
        double duration = 0.0;
        if (stream.duration != AV_NOPTS_VALUE && stream.duration > 0) {
            duration = static_cast<double>(stream.duration) * av_q2d(stream.time_base);
        } else if (format_->duration > 0) {
            duration = static_cast<double>(format_->duration) / AV_TIME_BASE;
        }
        info_.frameCount = stream.nb_frames > 0 ? stream.nb_frames
                                                : static_cast<std::int64_t>(std::llround(duration * info_.frameRate));
        const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(decoder_->pix_fmt);
        info_.hasAlpha = descriptor != nullptr && (descriptor->flags & AV_PIX_FMT_FLAG_ALPHA) != 0;
        info_.hasAudio = audioStream_ != nullptr;
        width_ = info_.width;
        height_ = info_.height;
    }

    void FeedDecoder() {
        if (draining_) throw InputError(path_, "the decoder wants input after the end of the stream");
        for (;;) {
            const int read = av_read_frame(format_.get(), packet_.get());
            if (read == AVERROR_EOF) {
                draining_ = true;
                avcodec_send_packet(decoder_.get(), nullptr);
                return;
            }
            if (read < 0) throw InputError(path_, "cannot read the file (" + AvErrorText(read) + ")");
            const bool video = packet_->stream_index == streamIndex_;
            if (audio_ != nullptr && audioStream_ != nullptr && packet_->stream_index == audioStream_->index) {
                audio_->Push(*packet_);
            }
            const int sent = video ? avcodec_send_packet(decoder_.get(), packet_.get()) : 0;
            av_packet_unref(packet_.get());
            // A damaged packet is skipped, as players do; the next one may decode.
            if (sent < 0 && sent != AVERROR_INVALIDDATA) {
                throw InputError(path_, "cannot decode the video (" + AvErrorText(sent) + ")");
            }
            if (video) return;
        }
    }

    double FrameTime(const AVFrame& frame) {
        const AVStream& stream = *format_->streams[streamIndex_];
        const std::int64_t pts = frame.best_effort_timestamp;
        double seconds = 0.0;
        if (pts != AV_NOPTS_VALUE) {
            seconds = static_cast<double>(pts - startPts_) * av_q2d(stream.time_base);
        } else if (haveTime_) {
            seconds = lastTime_ + (info_.frameRate > 0.0 ? 1.0 / info_.frameRate : 1.0 / 30.0);
        }
        haveTime_ = true;
        lastTime_ = seconds;
        return seconds;
    }

    void Convert(const AVFrame& frame, host::Rgba8Image& picture) {
        if (picture.width != width_ || picture.height != height_) picture = host::Rgba8Image(width_, height_);
        const auto format = static_cast<AVPixelFormat>(frame.format);
        scaler_.reset(sws_getCachedContext(scaler_.release(), frame.width, frame.height, format,
                                           static_cast<int>(width_), static_cast<int>(height_), AV_PIX_FMT_RGBA,
                                           SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, nullptr, nullptr,
                                           nullptr));
        if (!scaler_) throw InputError(path_, std::string("cannot convert pixel format ") + av_get_pix_fmt_name(format));
        const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(format);
        const bool yuv = descriptor != nullptr && (descriptor->flags & AV_PIX_FMT_FLAG_RGB) == 0 &&
                         descriptor->nb_components >= 3;
        const AVColorSpace colorspace =
            frame.colorspace == AVCOL_SPC_UNSPECIFIED ? DefaultColorspace(frame.width, frame.height) : frame.colorspace;
        SetConversionColorspace(scaler_.get(), yuv, colorspace, frame.color_range);
        // Rows bottom-up: write from the last row with a negative stride.
        const int stride = static_cast<int>(width_) * 4;
        std::uint8_t* destination[4] = {picture.At(0, height_ - 1), nullptr, nullptr, nullptr};
        const int destinationStride[4] = {-stride, 0, 0, 0};
        sws_scale(scaler_.get(), frame.data, frame.linesize, 0, frame.height, destination, destinationStride);
        if (descriptor != nullptr && (descriptor->flags & AV_PIX_FMT_FLAG_ALPHA) != 0) host::Premultiply(picture);
    }

    std::string path_;
    InputFormatPtr format_;
    CodecContextPtr decoder_;
    SwsPtr scaler_;
    PacketPtr packet_;
    FramePtr frame_;
    int streamIndex_ = -1;
    const AVStream* audioStream_ = nullptr;
    AudioPassThrough* audio_ = nullptr;
    std::int64_t startPts_ = 0;
    SourceInfo info_;
    std::uint32_t width_ = 0;
    std::uint32_t height_ = 0;
    bool draining_ = false;
    bool haveTime_ = false;
    double lastTime_ = 0.0;
};

}  // namespace

std::unique_ptr<FrameSource> OpenSource(const std::string& input, double endlessFrameRate) {
    if (input == "demo") return MakeDemoSource(host::DemoBackground::kTransparent, endlessFrameRate);
    if (input == "demo-backdrop") return MakeDemoSource(host::DemoBackground::kBackdrop, endlessFrameRate);
    QuietFfmpegLog();
    auto media = std::make_unique<MediaSource>(input);
    if (media->IsStill()) return MakeStillSource(std::move(media), endlessFrameRate);
    return media;
}

}  // namespace zelto::tools
