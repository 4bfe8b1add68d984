// Frame time of Korvo through the plugin's entry point on the headless host. On llvmpipe the
// numbers measure the CPU rasteriser, not a GPU: compare runs on the same machine only.
// Each iteration renders one frame and waits for it (glFinish), so GPU work is included.
#include <benchmark/benchmark.h>

#include <GL/glew.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

#include "host/demo_figure.h"
#include "host/gl_context.h"
#include "host/host_framebuffer.h"
#include "host/input_texture.h"
#include "host/plugin_instance.h"
#include "host/plugin_library.h"
#include "tools/render/pass_times.h"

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

// The frame's eight pass segments with CPU pass timing (FX_PASS_TIMES=cpu: glFinish between
// segments), reported as counters in milliseconds: the median of the 30-frame windows the
// plugin prints. Argument: 0 the defaults, 1 every feature on.
void KorvoPassSegments(benchmark::State& state) {
    constexpr std::uint32_t kWidth = 1280, kHeight = 720;
    GlContext::Shared();
    setenv("FX_PASS_TIMES", "cpu", 1);  // read by the plugin as it loads
    auto library = PluginLibrary::Load(ZELTO_PLUGIN_PATH);
    unsetenv("FX_PASS_TIMES");
    library->SetStateChecking(false);
    auto instance = PluginInstance::Instantiate(*library, {0, 0, kWidth, kHeight});
    if (!instance) {
        state.SkipWithError("instantiation failed");
        return;
    }
    if (state.range(0) == 1) {
        const std::vector<std::pair<const char*, float>> everything = {
            {"Copies", 7.f},     {"Volume_3D", 1.f}, {"Motion_Mode", 1.f}, {"Motion", 1.f},
            {"Studio_3D", 1.f},  {"Scope", 1.f},     {"Edge_Smooth", 0.8f}, {"Inertia", 2.f},
            {"Render_Scale", 1.f}};
        for (const auto& [name, value] : everything) instance->SetParameter(name, value);
    }
    HostFramebuffer target = HostFramebuffer::Create(kWidth, kHeight);
    double time = 0.0;
    InputTexture input = InputTexture::Create(MakeDemoFigure(kWidth, kHeight, time, DemoBackground::kBackdrop));
    instance->RenderFrame(HostClock::At(time, 120.f), target, input.Info());  // compiles the programs
    glFinish();
    zelto::tools::PassTimesCapture capture;
    capture.Start();
    for (auto _ : state) {
        time += 1.0 / 60.0;
        instance->RenderFrame(HostClock::At(time, 120.f), target, input.Info());
        glFinish();
    }
    capture.Stop();
    const char* names[] = {"stab", "fields", "hist", "pre", "state", "main", "blit", "debris"};
    const auto medians = capture.Medians();
    for (int k = 0; k < zelto::tools::PassTimesCapture::kSegments; ++k)
        state.counters[names[k]] = medians[static_cast<std::size_t>(k)];
    instance->Deinstantiate();
    input.Release();
    target.Release();
}

// 61 frames: the first timed window starts with the frame after the compiling one.
BENCHMARK(KorvoPassSegments)->Arg(0)->Arg(1)->Iterations(60)->Unit(benchmark::kMillisecond)->UseRealTime();

// A whole Korvo frame with debris ("Material" "Fragment", "Debris" 1) against the same frame
// without, in one run and alternating frames, on a moving figure with pieces alive (the first
// 12 frames let them spawn). Counters: each frame's mean time in ms and their ratio.
void KorvoDebrisFrame(benchmark::State& state) {
    const auto width = static_cast<std::uint32_t>(state.range(0));
    const auto height = static_cast<std::uint32_t>(state.range(1));
    GlContext::Shared();
    auto library = PluginLibrary::Load(ZELTO_PLUGIN_PATH);
    library->SetStateChecking(false);
    auto plain = PluginInstance::Instantiate(*library, {0, 0, width, height});
    auto shedding = PluginInstance::Instantiate(*library, {0, 0, width, height});
    if (!plain || !shedding) {
        state.SkipWithError("instantiation failed");
        return;
    }
    for (PluginInstance* instance : {&*plain, &*shedding}) instance->SetParameter("Scope", 1.f);  // "Person"
    shedding->SetParameter("Material", 2.f);  // "Fragment"
    shedding->SetParameter("Debris", 1.f);
    HostFramebuffer target = HostFramebuffer::Create(width, height);
    double time = 0.0;
    InputTexture input = InputTexture::Create(MakeDemoFigure(width, height, time, DemoBackground::kTransparent));
    auto frame = [&](PluginInstance& instance) {
        const auto start = std::chrono::steady_clock::now();
        instance.RenderFrame(HostClock::At(time, 120.f), target, input.Info());
        glFinish();
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    };
    auto advance = [&] {
        time += 1.0 / 30.0;
        input.Update(MakeDemoFigure(width, height, time, DemoBackground::kTransparent));
    };
    for (int warmUp = 0; warmUp < 12; ++warmUp) {
        advance();
        frame(*plain);
        frame(*shedding);
    }
    double plainMs = 0.0, sheddingMs = 0.0;
    for (auto _ : state) {
        advance();
        plainMs += frame(*plain);
        sheddingMs += frame(*shedding);
    }
    const double frames = static_cast<double>(state.iterations());
    state.counters["off_ms"] = plainMs / frames;
    state.counters["debris_ms"] = sheddingMs / frames;
    state.counters["ratio"] = sheddingMs / plainMs;
    plain->Deinstantiate();
    shedding->Deinstantiate();
    input.Release();
    target.Release();
}

BENCHMARK(KorvoDebrisFrame)->Args({1920, 1080})->Args({3840, 2160})->Iterations(6)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
