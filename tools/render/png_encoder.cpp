/*
 * Encodes premultiplied pictures to PNG bytes with FFmpeg. The codec context, frame and packet are
 * reused across calls of the same size and rebuilt when the size changes. Each call copies the
 * picture, unpremultiplies the copy and flips it row by row into the frame.
 */
#include "tools/render/png_encoder.h"

#include <cstring>

#include "host/host_error.h"
#include "host/image_io.h"

namespace zelto::tools {

std::vector<std::uint8_t> PngEncoder::Encode(const PictureView& picture) {
    const auto width = static_cast<int>(picture.width);
    const auto height = static_cast<int>(picture.height);
    // Width and height are fixed before avcodec_open2, so a size change rebuilds the context,
    // frame and packet together.
    if (!encoder_ || encoder_->width != width || encoder_->height != height) {
        const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_PNG);
        if (codec == nullptr) throw host::HostError("this FFmpeg has no PNG encoder");
        encoder_.reset(avcodec_alloc_context3(codec));
        if (!encoder_) throw std::bad_alloc();
        encoder_->width = width;
        encoder_->height = height;
        encoder_->pix_fmt = AV_PIX_FMT_RGBA;
        encoder_->time_base = AVRational{1, 25};
        const int opened = avcodec_open2(encoder_.get(), codec, nullptr);
        if (opened < 0) throw host::HostError("cannot open the PNG encoder (" + AvErrorText(opened) + ")");
        frame_ = MakeFrame();
        frame_->format = AV_PIX_FMT_RGBA;
        frame_->width = width;
        frame_->height = height;
        if (av_frame_get_buffer(frame_.get(), 0) < 0) throw std::bad_alloc();
        packet_ = MakePacket();
    }
    CopyPicture(picture, straight_);
    host::Unpremultiply(straight_);
    if (av_frame_make_writable(frame_.get()) < 0) throw std::bad_alloc();
    for (int y = 0; y < height; ++y) {  // the file is top-down
        std::memcpy(frame_->data[0] + static_cast<std::ptrdiff_t>(y) * frame_->linesize[0],
                    straight_.At(0, picture.height - 1 - static_cast<std::uint32_t>(y)), picture.width * 4u);
    }
    int result = avcodec_send_frame(encoder_.get(), frame_.get());
    // One frame goes in and one packet comes out; an error from either call, including no packet
    // yet, throws.
    if (result >= 0) result = avcodec_receive_packet(encoder_.get(), packet_.get());
    if (result < 0) throw host::HostError("PNG encoding failed (" + AvErrorText(result) + ")");
    std::vector<std::uint8_t> bytes(packet_->data, packet_->data + packet_->size);
    // The bytes are copied out first so the packet can be unreferenced and reused on the next
    // call.
    av_packet_unref(packet_.get());
    return bytes;
}

void CopyPicture(const PictureView& view, host::Rgba8Image& image) {
    // Reallocates only when the size differs, so repeated frames of one size reuse the same
    // buffer.
    if (image.width != view.width || image.height != view.height) image = host::Rgba8Image(view.width, view.height);
    std::memcpy(image.pixels.data(), view.pixels, view.Bytes());
}

}  // namespace zelto::tools
