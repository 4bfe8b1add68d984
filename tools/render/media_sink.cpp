// Video files written with FFmpeg: H.264 in .mp4 (yuv420p, no alpha: the premultiplied picture
// is shown over black), ProRes 4444 with alpha in .mov, VP9 with alpha in .webm, and GIF with
// a palette made from the clip. Frames keep their timestamps; --keep-audio copies the input's
// audio packets into containers that take the codec.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>

extern "C" {
#include <libavutil/opt.h>
}

#include "host/image_io.h"
#include "tools/render/audio_pass_through.h"
#include "tools/render/frame_sink.h"
#include "tools/render/gif_palette.h"
#include "tools/render/render_error.h"
#include "tools/render/staged_output.h"

namespace zelto::tools {
namespace {

// One entry per supported extension, holding everything MediaSink needs to pick a muxer and
// encoder and to prepare frames for them.
struct MediaFormat {
    const char* extension;
    const char* muxer;
    const char* encoder;
    AVPixelFormat pixelFormat;  // what the encoder is given (GIF: what the palette filter gets)
    bool alpha;
    bool evenSize;    // 4:2:0 chroma needs even sides
    AVRational timeBase;
    const char* encoderOptions;  // "key=value:key=value"
    const char* muxerOptions;
};

// 1/90000 holds the usual rates (24, 25, 30, 30000/1001, 60) exactly; GIF counts hundredths.
constexpr AVRational kVideoTimeBase{1, 90000};
constexpr MediaFormat kFormats[] = {
    {".mp4", "mp4", "libx264", AV_PIX_FMT_YUV420P, false, true, kVideoTimeBase, "crf=18:preset=medium", ""},
    {".mov", "mov", "prores_ks", AV_PIX_FMT_YUVA444P10LE, true, false, kVideoTimeBase, "profile=4444", ""},
    {".webm", "webm", "libvpx-vp9", AV_PIX_FMT_YUVA420P, true, false, kVideoTimeBase,
     "crf=30:b=0:deadline=good:cpu-used=4:row-mt=1", ""},
    {".gif", "gif", "gif", AV_PIX_FMT_RGBA, true, false, AVRational{1, 100}, "", ""},
};

const MediaFormat* FindFormat(const std::string& path) {
    const std::string extension = std::filesystem::path(path).extension().string();
    for (const MediaFormat& format : kFormats) {
        // The match is exact and case-sensitive, so ".MP4" matches no entry.
        if (extension == format.extension) return &format;
    }
    return nullptr;
}

// Closes the file when avio_open got that far, then frees the context.
struct OutputFormatDeleter {
    void operator()(AVFormatContext* context) const {
        if (context->pb != nullptr) avio_closep(&context->pb);
        avformat_free_context(context);
    }
};

// The constructor sets up the encoder, the audio stream, the file and the header; Write converts
// and encodes each frame; Finish flushes everything, writes the trailer and commits the staged
// file.
class MediaSink : public FrameSink {
public:
    MediaSink(const std::string& path, const MediaFormat& format, const SinkOptions& options)
        : output_(path), format_(format), options_(options), frame_(MakeFrame()), packet_(MakePacket()) {
        // Checked first, so an odd size fails before any FFmpeg object exists; e.g. 641x360 is
        // refused for .mp4 only.
        if (format.evenSize && (options.width % 2 != 0 || options.height % 2 != 0)) {
            throw InputError(path, std::string("H.264 in ") + format.extension + " needs an even width and height, not " +
                                       std::to_string(options.width) + "x" + std::to_string(options.height) +
                                       " (choose one with --size)");
        }
        const AVCodec* codec = avcodec_find_encoder_by_name(format.encoder);
        if (codec == nullptr) {
            throw InputError(path, std::string("this FFmpeg has no ") + format.encoder + " encoder, which " +
                                       format.extension + " needs");
        }
        AVFormatContext* raw = nullptr;
        avformat_alloc_output_context2(&raw, nullptr, format.muxer, nullptr);
        if (raw == nullptr) throw InputError(path, std::string("this FFmpeg has no ") + format.muxer + " muxer");
        muxer_.reset(raw);
        // The encoder and the audio stream must both exist before the header is written, because
        // the stream parameters come from them.
        OpenEncoder(*codec);
        AddAudioStream();
        // The muxer writes to WritePath, which StagedOutput supplies and which need not be the
        // final path.
        const int opened = avio_open(&muxer_->pb, output_.WritePath().c_str(), AVIO_FLAG_WRITE);
        if (opened < 0) throw InputError(path, AvErrorText(opened));
        AVDictionary* muxerSettings = nullptr;
        av_dict_parse_string(&muxerSettings, format.muxerOptions, "=", ":", 0);
        const int header = avformat_write_header(muxer_.get(), &muxerSettings);
        av_dict_free(&muxerSettings);
        Check(header);
        // Only GIF uses RGBA, so only GIF gets a palette filter, with the same 1/100 time base as
        // its encoder.
        if (format.pixelFormat == AV_PIX_FMT_RGBA) {
            palette_.emplace(static_cast<int>(options.width), static_cast<int>(options.height), format.timeBase);
        }
        frame_->format = format.pixelFormat;
        frame_->width = static_cast<int>(options.width);
        frame_->height = static_cast<int>(options.height);
        // frame_ is allocated once and reused; av_frame_make_writable in Write gives it fresh
        // buffers if the encoder still references the old ones.
        if (av_frame_get_buffer(frame_.get(), 0) < 0) throw std::bad_alloc();
    }

    void Write(const PictureView& picture, double outputSeconds) override {
        PictureView source = picture;
        // The incoming picture is premultiplied; for alpha formats it is copied into straight_,
        // which is reused across frames, and unpremultiplied there.
        if (format_.alpha) {  // the files hold straight alpha
            CopyPicture(picture, straight_);
            host::Unpremultiply(straight_);
            source = ViewOf(straight_);
        }
        Check(av_frame_make_writable(frame_.get()));
        ConvertInto(source, *frame_);
        // 1.5 s at 1/90000 gives pts 135000; for GIF, 0.04 s gives 4 and 0.033 s rounds to 3.
        std::int64_t pts = std::llround(outputSeconds / av_q2d(encoder_->time_base));
        // Rounding can put two frames on one tick, most easily at GIF's 1/100; the later one is
        // moved one tick on.
        if (lastPts_ && pts <= *lastPts_) pts = *lastPts_ + 1;  // timestamps must rise
        frame_->pts = pts;
        // The step to the previous frame becomes the default length, so the final packet gets the
        // same length as the one before it.
        if (lastPts_) frameDuration_ = pts - *lastPts_;
        lastPts_ = pts;
        lastSeconds_ = outputSeconds;
        // Push may return with no frame emitted; Encode is called from inside Push's drain
        // whenever the palette graph releases frames.
        if (palette_) {
            palette_->Push(frame_.get(), [&](AVFrame* paletted) { Encode(paletted); });
        } else {
            Encode(frame_.get());
        }
    }

    void Finish() override {
        // The palette graph is flushed first, so its held frames reach the encoder before the
        // encoder's own end-of-stream.
        if (palette_) palette_->Finish([&](AVFrame* paletted) { Encode(paletted); });
        Encode(nullptr);
        // Last frame at 2.0 s at 25 fps: audio before 2.04 s is written, and anything later is
        // left out.
        const double frameSeconds = options_.frameRate > 0.0 ? 1.0 / options_.frameRate : 0.0;
        WriteAudio(lastSeconds_ + frameSeconds);
        Check(av_write_trailer(muxer_.get()));
        // Write errors recorded on the file are checked on their own, apart from the trailer's
        // result.
        Check(muxer_->pb->error);
        Check(avio_closep(&muxer_->pb));
        output_.Commit();
    }

private:
    void Check(int result) const {
        if (result < 0) throw InputError(output_.Path(), AvErrorText(result));
    }

    void OpenEncoder(const AVCodec& codec) {
        encoder_.reset(avcodec_alloc_context3(&codec));
        if (!encoder_) throw std::bad_alloc();
        encoder_->width = static_cast<int>(options_.width);
        encoder_->height = static_cast<int>(options_.height);
        // GIF frames reach the encoder as PAL8 out of the palette filter, not as the RGBA the
        // filter takes in.
        encoder_->pix_fmt = format_.pixelFormat == AV_PIX_FMT_RGBA ? AV_PIX_FMT_PAL8 : format_.pixelFormat;
        encoder_->time_base = format_.timeBase;
        encoder_->sample_aspect_ratio = AVRational{1, 1};
        // An unknown rate of 0 leaves the encoder's frame rate unset.
        if (options_.frameRate > 0.0) encoder_->framerate = av_d2q(options_.frameRate, 100000);
        // At 25 fps this is 90000/25 = 3600 ticks; GIF at 30 fps gives 100/30, rounded to 3. It is
        // never below 1, and 30 fps is assumed when the rate is unknown.
        frameDuration_ = std::max<std::int64_t>(
            1, std::llround(1.0 / (options_.frameRate > 0.0 ? options_.frameRate : 30.0) / av_q2d(format_.timeBase)));
        if (format_.pixelFormat != AV_PIX_FMT_RGBA) {
            // Tagged, so that players and our own reader convert back with the same matrix.
            encoder_->colorspace = DefaultColorspace(encoder_->width, encoder_->height);
            const bool hd = encoder_->colorspace == AVCOL_SPC_BT709;
            encoder_->color_primaries = hd ? AVCOL_PRI_BT709 : AVCOL_PRI_SMPTE170M;
            encoder_->color_trc = hd ? AVCOL_TRC_BT709 : AVCOL_TRC_SMPTE170M;
            encoder_->color_range = AVCOL_RANGE_MPEG;
        }
        // Codec extradata goes into the container header when the muxer asks for it.
        if ((muxer_->oformat->flags & AVFMT_GLOBALHEADER) != 0) encoder_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        AVDictionary* settings = nullptr;
        av_dict_parse_string(&settings, format_.encoderOptions, "=", ":", 0);
        const int opened = avcodec_open2(encoder_.get(), &codec, &settings);
        av_dict_free(&settings);
        if (opened < 0) {
            throw InputError(output_.Path(), std::string("cannot open the ") + format_.encoder + " encoder at " +
                                                 std::to_string(options_.width) + "x" +
                                                 std::to_string(options_.height) + " (" + AvErrorText(opened) + ")");
        }
        // The stream starts with the encoder's time base, but writing the header may change it,
        // which is why Encode rescales every packet.
        video_ = avformat_new_stream(muxer_.get(), nullptr);
        if (video_ == nullptr) throw std::bad_alloc();
        video_->time_base = encoder_->time_base;
        Check(avcodec_parameters_from_context(video_->codecpar, encoder_.get()));
    }

    void AddAudioStream() {
        if (options_.audio == nullptr) return;
        const AVCodecParameters& parameters = options_.audio->Parameters();
        // A codec the container cannot hold is dropped with a warning rather than failing the
        // render.
        if (avformat_query_codec(muxer_->oformat, parameters.codec_id, FF_COMPLIANCE_NORMAL) != 1) {
            std::fprintf(stderr, "zelto_render: warning: %s cannot hold the input's %s audio; it is left out\n",
                         output_.Path().c_str(), avcodec_get_name(parameters.codec_id));
            return;
        }
        audio_ = avformat_new_stream(muxer_.get(), nullptr);
        if (audio_ == nullptr) throw std::bad_alloc();
        Check(avcodec_parameters_copy(audio_->codecpar, &parameters));
        // The input container's codec tag is cleared so the output muxer picks its own.
        audio_->codecpar->codec_tag = 0;
        audio_->time_base = options_.audio->TimeBase();
    }

    // Rows bottom-up in memory, top-down in the file: convert from the last row upwards.
    void ConvertInto(const PictureView& picture, AVFrame& frame) {
        const int width = static_cast<int>(picture.width);
        const int height = static_cast<int>(picture.height);
        const int stride = width * 4;
        // Starting at the last row with a negative stride walks the picture top-down; sws_scale
        // takes this same pointer and stride.
        const std::uint8_t* rows[4] = {picture.Row(picture.height - 1), nullptr, nullptr, nullptr};
        const int strides[4] = {-stride, 0, 0, 0};
        // RGBA needs no conversion, only the row flip; rows are copied one by one because the
        // frame's linesize may exceed width times 4.
        if (format_.pixelFormat == AV_PIX_FMT_RGBA) {
            for (int y = 0; y < height; ++y) {
                std::memcpy(frame.data[0] + static_cast<std::ptrdiff_t>(y) * frame.linesize[0],
                            rows[0] - static_cast<std::ptrdiff_t>(y) * stride, static_cast<std::size_t>(stride));
            }
            return;
        }
        // The scaler is built on the first frame and reused, since the size is fixed for the
        // sink's life.
        if (!scaler_) {
            scaler_.reset(sws_getContext(width, height, AV_PIX_FMT_RGBA, width, height, format_.pixelFormat,
                                         SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, nullptr, nullptr,
                                         nullptr));
            if (!scaler_) throw InputError(output_.Path(), "cannot convert RGBA to the encoder's pixel format");
            // Conversion uses the colorspace and range set on the encoder, so the pixels match
            // their tags.
            SetConversionColorspace(scaler_.get(), false, encoder_->colorspace, encoder_->color_range);
        }
        sws_scale(scaler_.get(), rows, strides, 0, height, frame.data, frame.linesize);
    }

    void Encode(AVFrame* frame) {
        // A nullptr frame sends end-of-stream; the loop then drains packets until AVERROR_EOF.
        Check(avcodec_send_frame(encoder_.get(), frame));
        for (;;) {
            const int received = avcodec_receive_packet(encoder_.get(), packet_.get());
            if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return;
            Check(received);
            // Audio up to this packet's time is written first, keeping the two streams interleaved
            // in time.
            WriteAudio(static_cast<double>(packet_->pts) * av_q2d(encoder_->time_base));
            // Containers take a frame's length from the next frame; the last one keeps this.
            if (packet_->duration == 0) packet_->duration = frameDuration_;
            packet_->stream_index = video_->index;
            av_packet_rescale_ts(packet_.get(), encoder_->time_base, video_->time_base);
            Check(av_interleaved_write_frame(muxer_.get(), packet_.get()));
        }
    }

    // Audio packets up to the video's time; later ones wait (at the end, later ones are cut).
    void WriteAudio(double untilSeconds) {
        if (audio_ == nullptr) return;
        for (PacketPtr& packet : options_.audio->Take()) pendingAudio_.push_back(std::move(packet));
        while (!pendingAudio_.empty()) {
            AVPacket& packet = *pendingAudio_.front();
            // The first queued packet at or past the limit stops the loop, and it and every packet
            // after it stay queued.
            if (static_cast<double>(packet.pts) * av_q2d(options_.audio->TimeBase()) >= untilSeconds) return;
            packet.stream_index = audio_->index;
            av_packet_rescale_ts(&packet, options_.audio->TimeBase(), audio_->time_base);
            Check(av_interleaved_write_frame(muxer_.get(), &packet));
            pendingAudio_.pop_front();
        }
    }

    StagedOutput output_;
    const MediaFormat& format_;
    SinkOptions options_;
    std::unique_ptr<AVFormatContext, OutputFormatDeleter> muxer_;
    CodecContextPtr encoder_;
    AVStream* video_ = nullptr;
    AVStream* audio_ = nullptr;
    SwsPtr scaler_;
    FramePtr frame_;
    PacketPtr packet_;
    std::optional<GifPalette> palette_;
    host::Rgba8Image straight_;
    std::deque<PacketPtr> pendingAudio_;
    std::optional<std::int64_t> lastPts_;
    double lastSeconds_ = 0.0;
    std::int64_t frameDuration_ = 1;  // in the encoder's time base: the nominal rate, else the last step
};

}  // namespace

// Returns null, without throwing, for an unknown extension; for a known one it either opens a sink
// or throws.
std::unique_ptr<FrameSink> OpenMediaSink(const std::string& path, const SinkOptions& options) {
    const MediaFormat* format = FindFormat(path);
    if (format == nullptr) return nullptr;
    QuietFfmpegLog();
    return std::make_unique<MediaSink>(path, *format, options);
}

}  // namespace zelto::tools
