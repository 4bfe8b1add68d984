// The GStreamer element's cost per frame against the same plugin alone in the headless host, at
// 1280x720 on the demo figure: the good test plugin (a copy of its input) and Korvo. The element
// adds its two alpha conversions and the GL state it saves and restores around the plugin.
//
// The element's time is taken between its pads, each side after a glFinish on GStreamer's GL
// thread, so that neither the upload before it nor the download after it counts. It needs an X
// display for GStreamer's GL library:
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

void PluginAlone(benchmark::State& state) {
    const BenchPlugin& plugin = kPlugins[state.range(0)];
    GlContext::Shared();
    auto library = PluginLibrary::Load(std::string(ZELTO_GST_BENCH_PLUGINS) + "/" + plugin.file);
    library->SetStateChecking(false);
    std::optional<PluginInstance> instance = PluginInstance::Instantiate(*library, {0, 0, kWidth, kHeight});
    if (!instance) {
        state.SkipWithError("instantiation failed");
        return;
    }
    InputTexture input = InputTexture::Create(DemoPicture());
    HostFramebuffer target = HostFramebuffer::Create(kWidth, kHeight);
    double seconds = 0.0;
    for (int frame = 0; frame < kWarmUpFrames; ++frame) {
        instance->RenderFrame(HostClock::At(seconds += 1.0 / 60.0, 120.0f), target, input.Info());
    }
    glFinish();
    for (auto _ : state) {
        instance->RenderFrame(HostClock::At(seconds += 1.0 / 60.0, 120.0f), target, input.Info());
        glFinish();
    }
    state.SetLabel(plugin.file);
    instance->Deinstantiate();
    input.Release();
    target.Release();
}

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

void Element(benchmark::State& state) {
    const BenchPlugin& plugin = kPlugins[state.range(0)];
    if (std::getenv("DISPLAY") == nullptr) {
        state.SkipWithError("GStreamer's GL library needs an X display: set DISPLAY (see the file's header)");
        return;
    }
    setenv("GST_PLUGIN_PATH", ZELTO_GST_PLUGIN_DIR, 1);
    setenv("FFGL_PLUGIN_PATH", ZELTO_GST_BENCH_PLUGINS, 1);
    gst_init(nullptr, nullptr);
    const std::string description = std::string("appsrc name=in format=time ! glupload ! ") + plugin.element +
                                    " name=fx ! appsink name=out sync=false";
    GError* error = nullptr;
    GstElement* pipeline = gst_parse_launch(description.c_str(), &error);
    if (error != nullptr) {
        state.SkipWithError(error->message);
        g_clear_error(&error);
        return;
    }
    GstElement* fx = gst_bin_get_by_name(GST_BIN(pipeline), "fx");
    PadTimes times;
    for (const char* name : {"sink", "src"}) {
        GstPad* pad = gst_element_get_static_pad(fx, name);
        gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, &Stamp, &times, nullptr);
        gst_object_unref(pad);
    }
    GstElement* source = gst_bin_get_by_name(GST_BIN(pipeline), "in");
    GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline), "out");
    GstCaps* caps = gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "RGBA", "width", G_TYPE_INT, kWidth,
                                        "height", G_TYPE_INT, kHeight, "framerate", GST_TYPE_FRACTION, 60, 1, nullptr);
    g_object_set(source, "caps", caps, nullptr);
    gst_caps_unref(caps);
    gst_element_set_state(pipeline, GST_STATE_PLAYING);

    // The same picture, straight and top-down as GStreamer carries it.
    Rgba8Image picture = DemoPicture();
    Unpremultiply(picture);
    GstBuffer* frame = gst_buffer_new_allocate(nullptr, picture.pixels.size(), nullptr);
    GstMapInfo map;
    gst_buffer_map(frame, &map, GST_MAP_WRITE);
    for (std::uint32_t y = 0; y < kHeight; ++y) {
        std::memcpy(map.data + std::size_t{y} * kWidth * 4, picture.At(0, kHeight - 1 - y), std::size_t{kWidth} * 4);
    }
    gst_buffer_unmap(frame, &map);

    GstClockTime time = 0;
    const auto push = [&] {
        GstBuffer* buffer = gst_buffer_copy(frame);
        GST_BUFFER_PTS(buffer) = time;
        GST_BUFFER_DURATION(buffer) = GST_SECOND / 60;
        time += GST_SECOND / 60;
        gst_app_src_push_buffer(GST_APP_SRC(source), buffer);
        GstSample* sample = gst_app_sink_pull_sample(GST_APP_SINK(sink));
        if (sample != nullptr) gst_sample_unref(sample);
        return sample != nullptr;
    };
    for (int warmUp = 0; warmUp < kWarmUpFrames; ++warmUp) push();
    for (auto _ : state) {
        if (!push()) {
            state.SkipWithError("the pipeline gave no frame");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(times.out - times.in).count());
    }
    state.SetLabel(plugin.element);
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_buffer_unref(frame);
    if (times.context != nullptr) gst_object_unref(times.context);
    gst_object_unref(source);
    gst_object_unref(sink);
    gst_object_unref(fx);
    gst_object_unref(pipeline);
}

}  // namespace

// 0: the good test plugin, 1: Korvo.
BENCHMARK(PluginAlone)->Arg(0)->Arg(1)->Iterations(30)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Element)->Arg(0)->Arg(1)->Iterations(30)->Unit(benchmark::kMillisecond)->UseManualTime();

BENCHMARK_MAIN();
