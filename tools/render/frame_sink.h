// Where rendered frames go, chosen by the --out path: a video file by its extension (.mp4,
// .mov, .webm, .gif; media_sink.cpp), a PNG sequence pattern ("frames/%04d.png") or a folder
// (frame_NNNN.png inside; png_sequence_sink.cpp). Pictures come premultiplied, rows bottom-up,
// as views of memory the sink must not keep (the read-back buffers).
// Nothing appears under the final names before Finish(); a sink destroyed unfinished removes
// what it wrote.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "host/image.h"

namespace zelto::tools {

class AudioPassThrough;

// Premultiplied RGBA8 pixels, rows bottom-up, owned by someone else.
struct PictureView {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    const std::uint8_t* pixels = nullptr;

    const std::uint8_t* Row(std::uint32_t y) const { return pixels + std::size_t{y} * width * 4; }
    std::size_t Bytes() const { return std::size_t{width} * height * 4; }
};

inline PictureView ViewOf(const host::Rgba8Image& image) {
    return PictureView{image.width, image.height, image.pixels.data()};
}

// A copy of the view's pixels in `image` (reusing its storage).
void CopyPicture(const PictureView& view, host::Rgba8Image& image);

struct SinkOptions {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    double frameRate = 0.0;              // nominal, for the container; 0 when variable or unknown
    AudioPassThrough* audio = nullptr;   // --keep-audio
};

class FrameSink {
public:
    virtual ~FrameSink() = default;
    // Throws InputError (a full disk, an encoder failure) naming the file.
    virtual void Write(const PictureView& picture, double outputSeconds) = 0;
    virtual void Finish() = 0;
};

// Throws InputError for an unknown extension, a missing folder, a size the format refuses or
// an encoder this FFmpeg does not have.
std::unique_ptr<FrameSink> OpenSink(const std::string& path, const SinkOptions& options);

// Video formats (media_sink.cpp): null when the extension is not one of them.
std::unique_ptr<FrameSink> OpenMediaSink(const std::string& path, const SinkOptions& options);
// PNG sequences (png_sequence_sink.cpp): null when the path is neither a pattern nor a folder.
std::unique_ptr<FrameSink> OpenPngSequenceSink(const std::string& path);

// The contact sheet (--sheet), written at Finish().
std::unique_ptr<FrameSink> OpenContactSheetSink(const std::string& path, std::uint32_t columns,
                                                std::uint32_t cellWidth);

}  // namespace zelto::tools
