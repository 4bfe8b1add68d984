// The GStreamer element's cost per frame against the same plugin alone in the headless host, at
// 1280x720 on the demo figure: the good test plugin (a copy of its input) and Korvo. The element
// adds its two alpha conversions and the GL state it saves and restores around the plugin.
//
// Frames of the two alternate, so that a machine busy with other work weighs on both alike. The
// element's time is taken between its pads, each side after a glFinish on GStreamer's GL thread,
// so that neither the upload before it nor the download after it counts. It needs an X display
// for GStreamer's GL library:
//   Xvfb :99 -noreset &
//   DISPLAY=:99 MESA_GL_VERSION_OVERRIDE=4.1 MESA_GLSL_VERSION_OVERRIDE=410 build/bench/gst_bench
// On llvmpipe the numbers measure the CPU rasteriser: compare runs on the same machine only.
#include <benchmark/benchmark.h>

#include <GL/glew.h>
#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>
#include <gst/gl/gl.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "host/demo_figure.h"
#include "host/gl_context.h"
#include "host/host_framebuffer.h"
#include "host/image_io.h"
#include "host/input_texture.h"
#include "host/plugin_instance.h"
#include "host/plugin_library.h"

namespace {

using namespace zelto::host;
using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kWidth = 1280;
constexpr std::uint32_t kHeight = 720;
constexpr int kWarmUpFrames = 12;  // programs compile, some in the background, at the first frames

struct BenchPlugin {
    const char* file;
    const char* element;
};
const BenchPlugin kPlugins[] = {{"faulty_none.so", "ffgl-faulty-copy"}, {"Zelto_Korvo.so", "ffgl-zelto-korvo"}};

Rgba8Image DemoPicture() { return MakeDemoFigure(kWidth, kHeight, 0.5, DemoBackground::kBackdrop); }

// The plugin alone in the headless host: an instance, its input and target, one frame at a time.
class HeadlessPlugin {
public:
    explicit HeadlessPlugin(const BenchPlugin& plugin) {
        GlContext::Shared();
        library_ = PluginLibrary::Load(std::string(ZELTO_GST_BENCH_PLUGINS) + "/" + plugin.file);
        library_->SetStateChecking(false);
        instance_ = PluginInstance::Instantiate(*library_, {0, 0, kWidth, kHeight});
        input_ = InputTexture::Create(DemoPicture());
        target_ = HostFramebuffer::Create(kWidth, kHeight);
    }
    ~HeadlessPlugin() {
        GlContext::Shared().MakeCurrent();
        if (instance_) instance_->Deinstantiate();
        input_.Release();
        target_.Release();
    }
    bool Valid() const { return instance_.has_value(); }
    // One frame, waited for; answers its seconds.
    double Frame() {
        GlContext::Shared().MakeCurrent();
        const auto begin = Clock::now();
        instance_->RenderFrame(HostClock::At(seconds_ += 1.0 / 60.0, 120.0f), target_, input_.Info());
        glFinish();
        return std::chrono::duration<double>(Clock::now() - begin).count();
    }

private:
    std::unique_ptr<PluginLibrary> library_;
    std::optional<PluginInstance> instance_;
    InputTexture input_;
    HostFramebuffer target_;
    double seconds_ = 0.0;
};

// Pad probes on the element: each takes the time once the GL thread has finished all it was
// given, so the span between them is the element's own work.
struct PadTimes {
    GstGLContext* context = nullptr;
    Clock::time_point in;
    Clock::time_point out;
};

void Finish(GstGLContext*, gpointer) { glFinish(); }

GstPadProbeReturn Stamp(GstPad* pad, GstPadProbeInfo*, gpointer data) {
    auto* times = static_cast<PadTimes*>(data);
    if (times->context == nullptr) {
        GstElement* element = gst_pad_get_parent_element(pad);
        g_object_get(element, "context", &times->context, nullptr);
        gst_object_unref(element);
    }
    if (times->context != nullptr) gst_gl_context_thread_add(times->context, &Finish, nullptr);
    (GST_PAD_DIRECTION(pad) == GST_PAD_SINK ? times->in : times->out) = Clock::now();
    return GST_PAD_PROBE_OK;
}

// The plugin as a GStreamer element: appsrc ! glupload ! element ! appsink, the same picture
// every frame.
class ElementPipeline {
public:
    explicit ElementPipeline(const BenchPlugin& plugin) {
        setenv("GST_PLUGIN_PATH", ZELTO_GST_PLUGIN_DIR, 1);
        setenv("FFGL_PLUGIN_PATH", ZELTO_GST_BENCH_PLUGINS, 1);
        gst_init(nullptr, nullptr);
        const std::string description = std::string("appsrc name=in format=time ! glupload ! ") + plugin.element +
                                        " name=fx ! appsink name=out sync=false";
        GError* error = nullptr;
        pipeline_ = gst_parse_launch(description.c_str(), &error);
        if (error != nullptr) {
            error_ = error->message;
            g_clear_error(&error);
            return;
        }
        GstElement* fx = gst_bin_get_by_name(GST_BIN(pipeline_), "fx");
        for (const char* name : {"sink", "src"}) {
            GstPad* pad = gst_element_get_static_pad(fx, name);
            gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, &Stamp, &times_, nullptr);
            gst_object_unref(pad);
        }
        gst_object_unref(fx);
        source_ = gst_bin_get_by_name(GST_BIN(pipeline_), "in");
        sink_ = gst_bin_get_by_name(GST_BIN(pipeline_), "out");
        GstCaps* caps = gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "RGBA", "width", G_TYPE_INT,
                                            kWidth, "height", G_TYPE_INT, kHeight, "framerate", GST_TYPE_FRACTION,
                                            60, 1, nullptr);
        g_object_set(source_, "caps", caps, nullptr);
        gst_caps_unref(caps);
        gst_element_set_state(pipeline_, GST_STATE_PLAYING);

        // The same picture, straight and top-down as GStreamer carries it.
        Rgba8Image picture = DemoPicture();
        Unpremultiply(picture);
        frame_ = gst_buffer_new_allocate(nullptr, picture.pixels.size(), nullptr);
        GstMapInfo map;
        gst_buffer_map(frame_, &map, GST_MAP_WRITE);
        for (std::uint32_t y = 0; y < kHeight; ++y) {
            std::memcpy(map.data + std::size_t{y} * kWidth * 4, picture.At(0, kHeight - 1 - y), std::size_t{kWidth} * 4);
        }
        gst_buffer_unmap(frame_, &map);
    }
    ~ElementPipeline() {
        if (pipeline_ == nullptr) return;
        gst_element_set_state(pipeline_, GST_STATE_NULL);
        if (frame_ != nullptr) gst_buffer_unref(frame_);
        if (times_.context != nullptr) gst_object_unref(times_.context);
        gst_object_unref(source_);
        gst_object_unref(sink_);
        gst_object_unref(pipeline_);
    }
    const std::string& Error() const { return error_; }
    // One frame through the element; answers its seconds between the pads, or a negative number
    // when no frame came out.
    double Frame() {
        GstBuffer* buffer = gst_buffer_copy(frame_);
        GST_BUFFER_PTS(buffer) = time_;
        GST_BUFFER_DURATION(buffer) = GST_SECOND / 60;
        time_ += GST_SECOND / 60;
        gst_app_src_push_buffer(GST_APP_SRC(source_), buffer);
        GstSample* sample = gst_app_sink_pull_sample(GST_APP_SINK(sink_));
        if (sample == nullptr) return -1.0;
        gst_sample_unref(sample);
        return std::chrono::duration<double>(times_.out - times_.in).count();
    }

private:
    GstElement* pipeline_ = nullptr;
    GstElement* source_ = nullptr;
    GstElement* sink_ = nullptr;
    GstBuffer* frame_ = nullptr;
    GstClockTime time_ = 0;
    PadTimes times_;
    std::string error_;
};

// One frame of each in turn, so that whatever else the machine does weighs on both alike. The
// iteration time is the element's; the counters give both means and their ratio.
void ElementAgainstPluginAlone(benchmark::State& state) {
    const BenchPlugin& plugin = kPlugins[state.range(0)];
    if (std::getenv("DISPLAY") == nullptr) {
        state.SkipWithError("GStreamer's GL library needs an X display: set DISPLAY (see the file's header)");
        return;
    }
    HeadlessPlugin alone(plugin);
    ElementPipeline element(plugin);
    if (!alone.Valid() || !element.Error().empty()) {
        state.SkipWithError(("cannot run the plugin: " + element.Error()).c_str());
        return;
    }
    for (int frame = 0; frame < kWarmUpFrames; ++frame) {
        alone.Frame();
        element.Frame();
    }
    double aloneTotal = 0.0, elementTotal = 0.0;
    for (auto _ : state) {
        aloneTotal += alone.Frame();
        const double seconds = element.Frame();
        if (seconds < 0.0) {
            state.SkipWithError("the pipeline gave no frame");
            break;
        }
        elementTotal += seconds;
        state.SetIterationTime(seconds);
    }
    const auto frames = static_cast<double>(state.iterations());
    state.counters["alone_ms"] = 1000.0 * aloneTotal / frames;
    state.counters["element_ms"] = 1000.0 * elementTotal / frames;
    state.counters["ratio"] = elementTotal / aloneTotal;
    state.SetLabel(plugin.element);
}

}  // namespace

// 0: the good test plugin, 1: Korvo.
BENCHMARK(ElementAgainstPluginAlone)->Arg(0)->Arg(1)->Iterations(30)->Unit(benchmark::kMillisecond)->UseManualTime();

BENCHMARK_MAIN();
