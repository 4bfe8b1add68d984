// zelto_render's own cost per frame at 1280x720, with the fake plugin passing its input through
// (one framebuffer blit): the whole pipeline (upload on the decode thread, plugin frame,
// read-back through the ring, hand-over to the encode thread, with a sink that discards) against the plugin's frame alone and a bare glReadPixels of the same size. The
// renderer's own cost is RenderPipeline minus PluginFrameOnly; each iteration waits for the GL
// work it issued. On llvmpipe the numbers measure the CPU rasteriser: compare runs on one machine.
#include <benchmark/benchmark.h>

#include <GL/glew.h>

#include <memory>
#include <optional>

#include "host/demo_figure.h"
#include "host/gl_context.h"
#include "host/host_framebuffer.h"
#include "host/input_texture.h"
#include "host/plugin_instance.h"
#include "host/plugin_library.h"
#include "tools/render/automation.h"
#include "tools/render/frame_schedule.h"
#include "tools/render/frame_sink.h"
#include "tools/render/progress.h"
#include "tools/render/render_loop.h"

namespace {

using namespace zelto;

constexpr std::uint32_t kWidth = 1280;
constexpr std::uint32_t kHeight = 720;
constexpr std::int64_t kFramesPerRender = 60;

// Hands out one prepared picture at 60 fps. The pipeline recycles its few picture buffers, so
// each is filled once: the source costs nothing and the renderer's own work is what remains.
class PreparedSource : public tools::FrameSource {
public:
    PreparedSource() : picture_(host::MakeDemoFigure(kWidth, kHeight, 0.0, host::DemoBackground::kBackdrop)) {
        info_.width = kWidth;
        info_.height = kHeight;
        info_.frameRate = 60.0;
        info_.endless = true;
    }
    const tools::SourceInfo& Info() const override { return info_; }
    void SetOutputSize(std::uint32_t, std::uint32_t) override {}
    void Seek(double) override {}
    bool Next(host::Rgba8Image& picture, double& timeSeconds) override {
        if (picture.pixels.size() != picture_.pixels.size()) picture = picture_;
        timeSeconds = static_cast<double>(frame_++) / 60.0;
        return true;
    }

private:
    tools::SourceInfo info_;
    host::Rgba8Image picture_;
    std::int64_t frame_ = 0;
};

class DiscardingSink : public tools::FrameSink {
public:
    void Write(const tools::PictureView& picture, double) override { benchmark::DoNotOptimize(picture.pixels); }
    void Finish() override {}
};

struct PassThroughPlugin {
    std::unique_ptr<host::PluginLibrary> library;
    std::optional<host::PluginInstance> instance;

    PassThroughPlugin() {
        host::GlContext::Shared();
        library = host::PluginLibrary::Load(ZELTO_FAKE_PLUGIN_PATH);
        library->SetStateChecking(false);  // measure the renderer, not the checker
        instance = host::PluginInstance::Instantiate(*library, {0, 0, kWidth, kHeight});
        instance->SetParameter("Draw_Mode", 1.0f);  // Copy_Input
    }
    ~PassThroughPlugin() { instance->Deinstantiate(); }
};

void BareReadPixels(benchmark::State& state) {
    host::GlContext::Shared();
    host::HostFramebuffer target = host::HostFramebuffer::Create(kWidth, kHeight);
    target.Clear(0.2f, 0.3f, 0.4f, 1.0f);
    host::Rgba8Image pixels;
    target.ReadRgba8(pixels);
    for (auto _ : state) {
        target.ReadRgba8(pixels);
        benchmark::DoNotOptimize(pixels.pixels.data());
    }
    target.Release();
}

void PluginFrameOnly(benchmark::State& state) {
    PassThroughPlugin plugin;
    host::InputTexture input =
        host::InputTexture::Create(host::MakeDemoFigure(kWidth, kHeight, 0.0, host::DemoBackground::kBackdrop));
    host::HostFramebuffer target = host::HostFramebuffer::Create(kWidth, kHeight);
    double time = 0.0;
    for (auto _ : state) {
        time += 1.0 / 60.0;
        target.Clear(0.0f, 0.0f, 0.0f, 0.0f);
        plugin.instance->RenderFrame(host::HostClock::At(time, 120.0f), target, input.Info());
        glFinish();
    }
    input.Release();
    target.Release();
}

void RenderPipeline(benchmark::State& state) {
    PassThroughPlugin plugin;
    tools::Automation automation(*plugin.library, {});
    tools::RenderTargets targets;
    targets.Resize(kWidth, kHeight);
    DiscardingSink sink;
    double hostSeconds = 0.0, pluginSeconds = 0.0, wallSeconds = 0.0, decodeWaitSeconds = 0.0, encodeWaitSeconds = 0.0;
    std::int64_t frames = 0;
    for (auto _ : state) {
        PreparedSource source;
        tools::ScheduleOptions options;
        options.frameLimit = kFramesPerRender;
        tools::FrameSchedule schedule(source, options);
        tools::Progress progress(tools::ProgressStyle::kQuiet, kFramesPerRender);
        const tools::RenderStats stats =
            tools::RunRender(host::GlContext::Shared(), schedule, *plugin.instance, automation, targets,
                             {&sink}, progress, {});
        hostSeconds += stats.hostSeconds;
        pluginSeconds += stats.pluginSeconds;
        wallSeconds += stats.wallSeconds;
        decodeWaitSeconds += stats.decodeWaitSeconds;
        encodeWaitSeconds += stats.encodeWaitSeconds;
        frames += stats.frames;
    }
    state.SetItemsProcessed(frames);
    // The GL thread's own work per frame: upload, clear, read-back and hand-over.
    state.counters["host_ms_per_frame"] = 1000.0 * hostSeconds / static_cast<double>(frames);
    state.counters["ms_per_frame"] = 1000.0 * wallSeconds / static_cast<double>(frames);
    state.counters["plugin_call_ms"] = 1000.0 * pluginSeconds / static_cast<double>(frames);
    state.counters["decode_wait_ms"] = 1000.0 * decodeWaitSeconds / static_cast<double>(frames);
    state.counters["encode_wait_ms"] = 1000.0 * encodeWaitSeconds / static_cast<double>(frames);
    targets.Release();
}

BENCHMARK(BareReadPixels)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PluginFrameOnly)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(RenderPipeline)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
