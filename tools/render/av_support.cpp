/*
 * Wraps FFmpeg allocation, error text and YUV/RGB conversion setup for the render tool, and keeps
 * a process-wide choice of FFmpeg's log level. The flag is atomic, so SetFfmpegLogVerbose and
 * QuietFfmpegLog can run on different threads.
 */
#include "tools/render/av_support.h"

#include <atomic>

extern "C" {
#include <libavutil/log.h>
}

namespace zelto::tools {

std::string AvErrorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

FramePtr MakeFrame() {
    FramePtr frame(av_frame_alloc());
    if (!frame) throw std::bad_alloc();
    return frame;
}

PacketPtr MakePacket() {
    PacketPtr packet(av_packet_alloc());
    if (!packet) throw std::bad_alloc();
    return packet;
}

AVColorSpace DefaultColorspace(int width, int height) {
    // Either dimension reaching HD picks BT.709: 1280x720 and 960x720 both give BT.709, while
    // 720x576 gives SMPTE 170M (BT.601).
    return width >= 1280 || height >= 720 ? AVCOL_SPC_BT709 : AVCOL_SPC_SMPTE170M;
}

void SetConversionColorspace(SwsContext* context, bool sourceIsYuv, AVColorSpace yuvColorspace,
                             AVColorRange yuvRange) {
    // Any colorspace other than BT.709 falls back to swscale's default (BT.601) table.
    const int colorspace = yuvColorspace == AVCOL_SPC_BT709 ? SWS_CS_ITU709 : SWS_CS_DEFAULT;
    const int* coefficients = sws_getCoefficients(colorspace);
    const int yuvFullRange = yuvRange == AVCOL_RANGE_JPEG ? 1 : 0;
    // The RGB side is always full range.
    sws_setColorspaceDetails(context, coefficients, sourceIsYuv ? yuvFullRange : 1, coefficients,
                             sourceIsYuv ? 1 : yuvFullRange, 0, 1 << 16, 1 << 16);
}

namespace {

std::atomic<bool> gFfmpegLogVerbose{false};

}  // namespace

void SetFfmpegLogVerbose(bool verbose) {
    gFfmpegLogVerbose = verbose;
    QuietFfmpegLog();
}

void QuietFfmpegLog() { av_log_set_level(gFfmpegLogVerbose ? AV_LOG_INFO : AV_LOG_QUIET); }

}  // namespace zelto::tools
