// GIF frames need one palette of at most 256 colours. FFmpeg's palettegen filter builds it
// from every frame of the clip and paletteuse maps the frames onto it, so the frames are held
// back until the clip ends (GIFs are short).
#pragma once

#include <functional>

extern "C" {
#include <libavfilter/avfilter.h>
}

#include "tools/render/av_support.h"

namespace zelto::tools {

class GifPalette {
public:
    GifPalette(int width, int height, AVRational timeBase);
    ~GifPalette();
    GifPalette(const GifPalette&) = delete;
    GifPalette& operator=(const GifPalette&) = delete;

    // A straight-alpha RGBA frame in; palette frames out through `emit` once they are ready.
    void Push(AVFrame* frame, const std::function<void(AVFrame*)>& emit);
    void Finish(const std::function<void(AVFrame*)>& emit);

private:
    void Drain(const std::function<void(AVFrame*)>& emit);

    AVFilterGraph* graph_ = nullptr;
    AVFilterContext* source_ = nullptr;
    AVFilterContext* sink_ = nullptr;
    FramePtr output_;
};

}  // namespace zelto::tools
