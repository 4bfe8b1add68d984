/*
 * Writes small synthetic clips with FFmpeg for the render tests. Each frame is drawn as RGBA (a
 * background, a fixed patch and a square that moves right by one step per frame), converted to the
 * plan's pixel format, encoded with the named encoder and stamped with the plan's time in
 * milliseconds. An optional mono 1 kHz PCM tone is interleaved: it is written up to each frame's
 * time before that frame is sent, then padded past the last frame. WriteClip opens the encoders
 * and the file, then writes the header, the frames, the flushes and the trailer in that order.
 * ClipResources and Encoder free everything whether it returns or throws.
 */
#include "tests/render/test_clips.h"

#include <cmath>
#include <cstring>
#include <stdexcept>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace zelto::test {
namespace {

// Video timestamps are in milliseconds, so a frame at t seconds gets pts round(t × 1000).
constexpr AVRational kTimeBase{1, 1000};
// The duration given to a video packet that arrives with none.
constexpr int kLastFrameMilliseconds = 40;
constexpr int kSampleRate = 48000;
constexpr int kSamplesPerPacket = 1024;

// A negative result is an FFmpeg error code. It is turned into an exception naming the step that
// failed.
void Check(int result, const char* what) {
    if (result < 0) {
        char text[AV_ERROR_MAX_STRING_SIZE] = {};
        av_strerror(result, text, sizeof text);
        throw std::runtime_error(std::string(what) + ": " + text);
    }
}

// Owns only the codec context. The stream belongs to the muxer and is freed with it.
struct Encoder {
    AVCodecContext* context = nullptr;
    AVStream* stream = nullptr;
    ~Encoder() { avcodec_free_context(&context); }
};

// Moves every packet the encoder has ready into the muxer. It stops when the encoder needs more
// input or is fully flushed.
void Drain(AVFormatContext* muxer, Encoder& encoder, AVPacket* packet) {
    for (;;) {
        const int result = avcodec_receive_packet(encoder.context, packet);
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return;
        Check(result, "receive packet");
        // The container takes each frame's length from the next one; the last one needs its own.
        if (packet->duration == 0) packet->duration = encoder.context->codec_type == AVMEDIA_TYPE_VIDEO ? kLastFrameMilliseconds : 0;
        packet->stream_index = encoder.stream->index;
        av_packet_rescale_ts(packet, encoder.context->time_base, encoder.stream->time_base);
        Check(av_interleaved_write_frame(muxer, packet), "write packet");
    }
}

void OpenVideo(AVFormatContext* muxer, const ClipPlan& plan, Encoder& video) {
    const AVCodec* codec = avcodec_find_encoder_by_name(plan.encoder.c_str());
    if (codec == nullptr) throw std::runtime_error("no encoder " + plan.encoder);
    video.context = avcodec_alloc_context3(codec);
    video.context->width = kClipWidth;
    video.context->height = kClipHeight;
    video.context->pix_fmt = plan.pixelFormat;
    video.context->time_base = kTimeBase;
    // Leaves the frame rate unset, so the timing comes only from each frame's pts.
    video.context->framerate = AVRational{0, 1};
    // Containers that want global headers need the codec to put them in extradata instead of in
    // the stream.
    if ((muxer->oformat->flags & AVFMT_GLOBALHEADER) != 0) video.context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* options = nullptr;
    // The plan's options are written as key=value pairs separated by ':'.
    av_dict_parse_string(&options, plan.encoderOptions, "=", ":", 0);
    const int opened = avcodec_open2(video.context, codec, &options);
    // The dictionary is freed after opening whether or not the encoder used every entry.
    av_dict_free(&options);
    Check(opened, "open video encoder");
    video.stream = avformat_new_stream(muxer, nullptr);
    video.stream->time_base = kTimeBase;
    Check(avcodec_parameters_from_context(video.stream->codecpar, video.context), "video parameters");
}

void OpenAudio(AVFormatContext* muxer, Encoder& audio) {
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_PCM_S16LE);
    audio.context = avcodec_alloc_context3(codec);
    audio.context->sample_fmt = AV_SAMPLE_FMT_S16;
    audio.context->sample_rate = kSampleRate;
    av_channel_layout_default(&audio.context->ch_layout, 1);
    // One tick per sample, so audio pts counts samples.
    audio.context->time_base = AVRational{1, kSampleRate};
    Check(avcodec_open2(audio.context, codec, nullptr), "open audio encoder");
    audio.stream = avformat_new_stream(muxer, nullptr);
    audio.stream->time_base = audio.context->time_base;
    Check(avcodec_parameters_from_context(audio.stream->codecpar, audio.context), "audio parameters");
}

// Writes whole 1024-sample packets until the count reaches untilSample, so it can overshoot by up
// to 1023. For example, 0.1 s is 4800 samples, which takes 5 packets, or 5120 samples.
void WriteTone(AVFormatContext* muxer, Encoder& audio, AVPacket* packet, std::int64_t& writtenSamples,
               std::int64_t untilSample) {
    AVFrame* frame = av_frame_alloc();
    while (writtenSamples < untilSample) {
        frame->nb_samples = kSamplesPerPacket;
        frame->format = AV_SAMPLE_FMT_S16;
        frame->sample_rate = kSampleRate;
        av_channel_layout_default(&frame->ch_layout, 1);
        // The buffer is allocated again on each pass because av_frame_unref below releases it.
        Check(av_frame_get_buffer(frame, 0), "audio buffer");
        auto* samples = reinterpret_cast<std::int16_t*>(frame->data[0]);
        for (int i = 0; i < kSamplesPerPacket; ++i) {
            // A 1 kHz sine at amplitude 8000, with phase taken from the running sample count so
            // packets join without jumps.
            samples[i] = static_cast<std::int16_t>(8000.0 * std::sin((writtenSamples + i) * 2.0 * M_PI * 1000.0 / kSampleRate));
        }
        frame->pts = writtenSamples;
        writtenSamples += kSamplesPerPacket;
        Check(avcodec_send_frame(audio.context, frame), "send audio");
        av_frame_unref(frame);
        Drain(muxer, audio, packet);
    }
    av_frame_free(&frame);
}

}  // namespace

// Frame i falls at i / fps; three frames at 25 fps fall at 0, 0.04 and 0.08 s.
std::vector<double> EvenTimes(int count, double framesPerSecond) {
    std::vector<double> times;
    for (int i = 0; i < count; ++i) times.push_back(i / framesPerSecond);
    return times;
}

// The square's left edge starts at x 8 and moves kSquareStepPixels to the right each frame.
int SquareLeft(int index) { return 8 + kSquareStepPixels * index; }

// Later tests overwrite earlier ones, so the square is drawn over the patch. With alpha the
// background is left as zero bytes.
std::vector<std::uint8_t> ClipPicture(int index, bool alpha) {
    std::vector<std::uint8_t> pixels(std::size_t{kClipWidth} * kClipHeight * 4);
    for (int y = 0; y < kClipHeight; ++y) {
        for (int x = 0; x < kClipWidth; ++x) {
            const std::uint8_t* colour = alpha ? nullptr : kBackground;
            if (x >= kPatchLeft && x < kPatchLeft + kPatchSize && y >= kPatchTop && y < kPatchTop + kPatchSize) {
                colour = kPatch;
            }
            if (x >= SquareLeft(index) && x < SquareLeft(index) + kSquareSize && y >= kSquareTop &&
                y < kSquareTop + kSquareSize) {
                colour = kSquare;
            }
            // A null colour leaves the zero-filled pixel in place.
            if (colour != nullptr) std::memcpy(&pixels[static_cast<std::size_t>(y * kClipWidth + x) * 4], colour, 4);
        }
    }
    return pixels;
}

// Everything WriteClip allocates, freed on every way out.
struct ClipResources {
    AVFormatContext* muxer = nullptr;
    // The frame and packet are allocated at construction, before anything can throw.
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    SwsContext* scaler = nullptr;
    ~ClipResources() {
        sws_freeContext(scaler);
        av_frame_free(&frame);
        av_packet_free(&packet);
        // The file is closed only for formats that opened one.
        if (muxer != nullptr && (muxer->oformat->flags & AVFMT_NOFILE) == 0) avio_closep(&muxer->pb);
        avformat_free_context(muxer);
    }
};

void WriteClip(const ClipPlan& plan) {
    ClipResources clip;
    // With no format given, the container is chosen from the path's extension.
    Check(avformat_alloc_output_context2(&clip.muxer, nullptr, nullptr, plan.path.c_str()), "output format");
    AVFormatContext* muxer = clip.muxer;
    Encoder video, audio;
    OpenVideo(muxer, plan, video);
    if (plan.audio) OpenAudio(muxer, audio);
    if ((muxer->oformat->flags & AVFMT_NOFILE) == 0) {
        Check(avio_open(&muxer->pb, plan.path.c_str(), AVIO_FLAG_WRITE), "open file");
    }
    Check(avformat_write_header(muxer, nullptr), "header");
    AVFrame* frame = clip.frame;
    frame->format = plan.pixelFormat;
    frame->width = kClipWidth;
    frame->height = kClipHeight;
    Check(av_frame_get_buffer(frame, 0), "frame buffer");
    // Same size in and out with point sampling, so this only converts RGBA to the plan's pixel
    // format.
    clip.scaler = sws_getContext(kClipWidth, kClipHeight, AV_PIX_FMT_RGBA, kClipWidth, kClipHeight,
                                 plan.pixelFormat, SWS_POINT, nullptr, nullptr, nullptr);
    std::int64_t samples = 0;
    for (std::size_t i = 0; i < plan.times.size(); ++i) {
        const std::vector<std::uint8_t> picture = ClipPicture(static_cast<int>(i), plan.alpha);
        const std::uint8_t* rows[1] = {picture.data()};
        const int strides[1] = {kClipWidth * 4};
        // The encoder may still hold the previous picture's buffer, so a new one is made if it is
        // shared.
        Check(av_frame_make_writable(frame), "writable");
        sws_scale(clip.scaler, rows, strides, 0, kClipHeight, frame->data, frame->linesize);
        frame->pts = std::llround(plan.times[i] * 1000.0);
        // Audio up to this frame's time is written first, so packets reach the muxer in time
        // order.
        if (plan.audio) WriteTone(muxer, audio, clip.packet, samples, std::llround(plan.times[i] * kSampleRate));
        Check(avcodec_send_frame(video.context, frame), "send video");
        Drain(muxer, video, clip.packet);
    }
    // A null frame starts the flush, so Drain collects the frames the encoder held back.
    Check(avcodec_send_frame(video.context, nullptr), "flush video");
    Drain(muxer, video, clip.packet);
    if (plan.audio) {
        // The tone runs 0.1 s past the last frame. With no frames the end is 0, so no further
        // samples are written.
        const double end = plan.times.empty() ? 0.0 : plan.times.back() + 0.1;
        WriteTone(muxer, audio, clip.packet, samples, std::llround(end * kSampleRate));
        Check(avcodec_send_frame(audio.context, nullptr), "flush audio");
        Drain(muxer, audio, clip.packet);
    }
    Check(av_write_trailer(muxer), "trailer");
}

void WriteEmptyClip(const std::string& path) {
    // A plan with no times, so only the header and trailer are written.
    WriteClip(ClipPlan{path, "png", AV_PIX_FMT_RGBA, {}, true, false, ""});
}

}  // namespace zelto::test
