// PNG files of premultiplied pictures (straight alpha in the file, rows top-down), encoded with
// FFmpeg's PNG encoder: the frames of a PNG sequence and the contact sheet.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/image.h"
#include "tools/render/av_support.h"
#include "tools/render/frame_sink.h"

namespace zelto::tools {

class PngEncoder {
public:
    std::vector<std::uint8_t> Encode(const PictureView& picture);

private:
    CodecContextPtr encoder_;
    FramePtr frame_;
    PacketPtr packet_;
    host::Rgba8Image straight_;
};


}  // namespace zelto::tools
