/*
 * Wraps an FFmpeg filter graph that turns straight-alpha RGBA frames into paletted frames for the
 * GIF encoder. The constructor links a buffer source, the split/palettegen/paletteuse chain and a
 * buffersink, then configures the graph. Push feeds one frame and Finish sends end-of-stream, and
 * each then calls Drain to hand whatever the sink has ready to the caller's emit callback, so emit
 * can fire from either call. The graph owns the source and sink contexts, so freeing it releases
 * them, and output_ is reused for every frame pulled.
 */
#include "tools/render/gif_palette.h"

#include <string>

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
}

#include "host/host_error.h"

namespace zelto::tools {
namespace {

// Ordered dithering keeps still areas still from frame to frame, so the file stays small.
constexpr const char* kPaletteGraph =
    "split[frames][statistics];[statistics]palettegen=stats_mode=full[palette];"
    "[frames][palette]paletteuse=dither=bayer:bayer_scale=3:diff_mode=rectangle";

// Lets unique_ptr free an AVFilterInOut list through avfilter_inout_free, which takes a pointer to
// the pointer.
struct InOutDeleter {
    void operator()(AVFilterInOut* inOut) const { avfilter_inout_free(&inOut); }
};

}  // namespace

GifPalette::GifPalette(int width, int height, AVRational timeBase) : output_(MakeFrame()) {
    graph_ = avfilter_graph_alloc();
    if (graph_ == nullptr) throw std::bad_alloc();
    // The buffer source's argument string; e.g. 640x360 at time base 1/100 gives
    // video_size=640x360, time_base=1/100, and the RGBA pixel format passed as its enum number.
    const std::string arguments = "video_size=" + std::to_string(width) + "x" + std::to_string(height) +
                                  ":pix_fmt=" + std::to_string(AV_PIX_FMT_RGBA) + ":time_base=" +
                                  std::to_string(timeBase.num) + "/" + std::to_string(timeBase.den) +
                                  ":pixel_aspect=1/1";
    int result = avfilter_graph_create_filter(&source_, avfilter_get_by_name("buffer"), "in", arguments.c_str(),
                                              nullptr, graph_);
    if (result >= 0) {
        result = avfilter_graph_create_filter(&sink_, avfilter_get_by_name("buffersink"), "out", nullptr, nullptr,
                                              graph_);
    }
    // Open ends for the parser: "in" names the source's output and "out" the sink's input, so the
    // graph string's unlabelled first input and last output attach to them.
    std::unique_ptr<AVFilterInOut, InOutDeleter> outputs(avfilter_inout_alloc());
    std::unique_ptr<AVFilterInOut, InOutDeleter> inputs(avfilter_inout_alloc());
    if (result >= 0 && outputs && inputs) {
        outputs->name = av_strdup("in");
        outputs->filter_ctx = source_;
        inputs->name = av_strdup("out");
        inputs->filter_ctx = sink_;
        // The parser takes both lists and may replace them, so ownership passes to it here and
        // whatever it hands back is retaken below to be freed.
        AVFilterInOut* rawInputs = inputs.release();
        AVFilterInOut* rawOutputs = outputs.release();
        result = avfilter_graph_parse_ptr(graph_, kPaletteGraph, &rawInputs, &rawOutputs, nullptr);
        inputs.reset(rawInputs);
        outputs.reset(rawOutputs);
    }
    // Each step runs only if every earlier one succeeded, so result holds the first failure.
    if (result >= 0) result = avfilter_graph_config(graph_, nullptr);
    if (result < 0) {
        // A throwing constructor never reaches the destructor, so the graph is freed here.
        avfilter_graph_free(&graph_);
        throw host::HostError("cannot set up the GIF palette filters (" + AvErrorText(result) + ")");
    }
}

GifPalette::~GifPalette() { avfilter_graph_free(&graph_); }

void GifPalette::Push(AVFrame* frame, const std::function<void(AVFrame*)>& emit) {
    const int result = av_buffersrc_add_frame_flags(source_, frame, AV_BUFFERSRC_FLAG_KEEP_REF);
    if (result < 0) throw host::HostError("GIF palette filter failed (" + AvErrorText(result) + ")");
    Drain(emit);
}

void GifPalette::Finish(const std::function<void(AVFrame*)>& emit) {
    const int result = av_buffersrc_add_frame_flags(source_, nullptr, 0);
    if (result < 0) throw host::HostError("GIF palette filter failed (" + AvErrorText(result) + ")");
    Drain(emit);
}

void GifPalette::Drain(const std::function<void(AVFrame*)>& emit) {
    for (;;) {
        const int result = av_buffersink_get_frame(sink_, output_.get());
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return;
        if (result < 0) throw host::HostError("GIF palette filter failed (" + AvErrorText(result) + ")");
        emit(output_.get());
        av_frame_unref(output_.get());
    }
}

}  // namespace zelto::tools
