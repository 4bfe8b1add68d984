// Frame time of Korvo through the plugin's entry point on the headless host. On llvmpipe the
// numbers measure the CPU rasteriser, not a GPU: compare runs on the same machine only.
// Each iteration renders one frame and waits for it (glFinish), so GPU work is included.
#include <benchmark/benchmark.h>

#include <GL/glew.h>

#include <memory>

#include "host/demo_figure.h"
#include "host/gl_context.h"
#include "host/host_framebuffer.h"
#include "host/input_texture.h"
#include "host/plugin_instance.h"
#include "host/plugin_library.h"

namespace {

using namespace zelto::host;

void RenderKorvo(benchmark::State& state) {
    const auto width = static_cast<std::uint32_t>(state.range(0));
    const auto height = static_cast<std::uint32_t>(state.range(1));
    const float renderScaleOption = static_cast<float>(state.range(2));
    GlContext::Shared();
    auto library = PluginLibrary::Load(ZELTO_PLUGIN_PATH);
    library->SetStateChecking(false);  // measure the plugin, not the checker
    auto instance = PluginInstance::Instantiate(*library, {0, 0, width, height});
    if (!instance) {
        state.SkipWithError("instantiation failed");
        return;
    }
    instance->SetParameter("Render_Scale", renderScaleOption);
    InputTexture input = InputTexture::Create(MakeDemoFigure(width, height, 0.0, DemoBackground::kBackdrop));
    HostFramebuffer target = HostFramebuffer::Create(width, height);
    double time = 0.0;
    instance->RenderFrame(HostClock::At(time, 120.f), target, input.Info());  // compiles the programs
    glFinish();
    for (auto _ : state) {
        time += 1.0 / 60.0;
        instance->RenderFrame(HostClock::At(time, 120.f), target, input.Info());
        glFinish();
    }
    state.counters["pixels"] = static_cast<double>(width) * height;
    instance->Deinstantiate();
    input.Release();
    target.Release();
}

// {width, height, "Render_Scale" option: 0 Auto, 1 Full, 3 50%}
BENCHMARK(RenderKorvo)
    ->Args({320, 180, 1})
    ->Args({640, 360, 1})
    ->Args({1280, 720, 1})
    ->Args({1280, 720, 3})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
