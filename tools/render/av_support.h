// Small owners for FFmpeg objects and the text of FFmpeg error codes, shared by the video
// source and the sinks.
#pragma once

#include <memory>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

namespace zelto::tools {

// "No such file or directory", "Invalid data found when processing input", ...
std::string AvErrorText(int code);

struct CodecContextDeleter {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct FrameDeleter {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketDeleter {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct SwsDeleter {
    void operator()(SwsContext* context) const { sws_freeContext(context); }
};
struct InputFormatDeleter {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};

using CodecContextPtr = std::unique_ptr<AVCodecContext, CodecContextDeleter>;
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;
using PacketPtr = std::unique_ptr<AVPacket, PacketDeleter>;
using SwsPtr = std::unique_ptr<SwsContext, SwsDeleter>;
using InputFormatPtr = std::unique_ptr<AVFormatContext, InputFormatDeleter>;

FramePtr MakeFrame();
PacketPtr MakePacket();

// The YUV matrix of pictures that carry no tag, as players guess it: BT.709 from 1280x720
// up, BT.601 below. The sinks use it too (and tag it), since not every container keeps the
// tag (ProRes in .mov does not in this FFmpeg).
AVColorSpace DefaultColorspace(int width, int height);

// Sets the YUV <-> RGB coefficients and ranges of a conversion; `yuvColorspace` is the YUV
// side's AVColorSpace (only BT.709 and BT.601 are told apart).
void SetConversionColorspace(SwsContext* context, bool sourceIsYuv, AVColorSpace yuvColorspace,
                             AVColorRange yuvRange);

// FFmpeg's own log lines stay off stderr: bad input is told in the tool's one line, and
// nothing breaks the progress line. SetFfmpegLogVerbose(true) (zelto_render --verbose) lets
// FFmpeg's errors, warnings and notices through instead; QuietFfmpegLog applies the choice.
void SetFfmpegLogVerbose(bool verbose);
void QuietFfmpegLog();

}  // namespace zelto::tools
