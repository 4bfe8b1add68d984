// Frame time of Korvo through the plugin's entry point on the headless host. On llvmpipe the
// numbers measure the CPU rasteriser, not a GPU: compare runs on the same machine only.
// Each iteration renders one frame and waits for it (glFinish), so GPU work is included.
#include <benchmark/benchmark.h>

#include <GL/glew.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "effects/korvo/tavo_korvo.h"
#include "host/demo_figure.h"
#include "host/gl_context.h"
#include "host/host_framebuffer.h"
#include "host/input_texture.h"
#include "host/plugin_instance.h"
#include "host/plugin_library.h"
#include "sdk/gl_loader.h"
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

// The CPU time of the whole process so far, in ms.
double ProcessCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) * 1e-6;
}

// A whole Korvo frame with debris ("Material" "Fragment", "Debris" 1) against the same frame
// without, in one run and alternating frames, on a moving figure with pieces alive (the first
// 12 frames let them spawn). Counters: each frame's mean wall time in ms and their ratio, and
// the same for the CPU time of the whole process (llvmpipe's threads included), which other
// work on a shared machine disturbs far less than the wall time.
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
    double cpuMs = 0.0;  // of the last frame
    auto frame = [&](PluginInstance& instance) {
        const double cpuStart = ProcessCpuMs();
        const auto start = std::chrono::steady_clock::now();
        instance.RenderFrame(HostClock::At(time, 120.f), target, input.Info());
        glFinish();
        cpuMs = ProcessCpuMs() - cpuStart;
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
    double plainMs = 0.0, sheddingMs = 0.0, plainCpuMs = 0.0, sheddingCpuMs = 0.0;
    for (auto _ : state) {
        advance();
        plainMs += frame(*plain);
        plainCpuMs += cpuMs;
        sheddingMs += frame(*shedding);
        sheddingCpuMs += cpuMs;
    }
    const double frames = static_cast<double>(state.iterations());
    state.counters["off_ms"] = plainMs / frames;
    state.counters["debris_ms"] = sheddingMs / frames;
    state.counters["ratio"] = sheddingMs / plainMs;
    state.counters["off_cpu_ms"] = plainCpuMs / frames;
    state.counters["debris_cpu_ms"] = sheddingCpuMs / frames;
    state.counters["cpu_ratio"] = sheddingCpuMs / plainCpuMs;
    plain->Deinstantiate();
    shedding->Deinstantiate();
    input.Release();
    target.Release();
}

BENCHMARK(KorvoDebrisFrame)->Args({1280, 720})->Args({1920, 1080})->Args({3840, 2160})->Iterations(6)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- Specialised main programs ------------------------------------------------------------

double Median(std::vector<double> values) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The controls of the "all off" frame: no inertia, stabilisation, relief, volume or motion.
const std::vector<std::pair<const char*, float>> kAllOff = {
    {"Inertia", 0.f}, {"Edge_Smooth", 0.f}, {"Studio_3D", 0.f}, {"Volume_3D", 0.f}, {"Motion_Mode", 0.f},
    {"Motion", 0.f}};

// Korvo in process, specialised against the general program (mainVariantsEnabled off), frames
// alternating on one context. Argument: 0 the defaults, 1 all off. Counters: each one's median
// frame in ms and the ratio specialised / general.
void KorvoMainVariants(benchmark::State& state) {
    constexpr std::uint32_t kWidth = 1280, kHeight = 720;
    const ffgl::Viewport viewport{0, 0, kWidth, kHeight};
    GlContext::Shared();
    if (!ffglex::EnsureGlLoaded()) {
        state.SkipWithError("GL entry points");
        return;
    }
    TAVO_Korvo specialised;
    TAVO_Korvo general;
    general.Pipeline().mainVariantsEnabled = false;
    for (TAVO_Korvo* effect : {&specialised, &general}) {
        if (effect->InitGL(viewport) != ffgl::kSuccess) {
            state.SkipWithError("InitGL failed");
            return;
        }
        if (state.range(0) == 1)
            for (const auto& [name, value] : kAllOff) effect->FindParam(name)->SetValue(value);
    }
    HostFramebuffer target = HostFramebuffer::Create(kWidth, kHeight);
    InputTexture input = InputTexture::Create(MakeDemoFigure(kWidth, kHeight, 0.0, DemoBackground::kBackdrop));
    ffgl::TextureInfo* inputs[1] = {input.Info()};
    double time = 0.0;
    auto frame = [&](TAVO_Korvo& effect) {
        const auto start = std::chrono::steady_clock::now();
        effect.SetTime(time);
        target.Bind(viewport);
        const ffgl::ProcessFrame data{1, inputs, target.Framebuffer()};
        effect.ProcessOpenGL(data);
        glFinish();
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    };
    // The variant links after the first frame and compiles at its first draw.
    for (int warmUp = 0; warmUp < 4; ++warmUp) {
        time += 1.0 / 60.0;
        frame(specialised);
        frame(general);
    }
    std::vector<double> specialisedMs, generalMs;
    for (auto _ : state) {
        time += 1.0 / 60.0;
        specialisedMs.push_back(frame(specialised));
        generalMs.push_back(frame(general));
    }
    state.counters["specialised_ms"] = Median(specialisedMs);
    state.counters["general_ms"] = Median(generalMs);
    state.counters["ratio"] = Median(specialisedMs) / Median(generalMs);
    specialised.DeInitGL();
    general.DeInitGL();
    input.Release();
    target.Release();
}

BENCHMARK(KorvoMainVariants)->Arg(0)->Arg(1)->Iterations(15)->Unit(benchmark::kMillisecond)->UseRealTime();

// This build's plugin and the one named by ZELTO_BASELINE_PLUGIN (another build of it, e.g.
// an earlier commit), both without the state checker; false (the benchmark skipped) without it.
bool LoadWithBaseline(benchmark::State& state, std::unique_ptr<PluginLibrary>& library,
                      std::unique_ptr<PluginLibrary>& baselineLibrary) {
    const char* baselinePath = std::getenv("ZELTO_BASELINE_PLUGIN");
    if (baselinePath == nullptr) {
        state.SkipWithError("set ZELTO_BASELINE_PLUGIN to another build's plugin");
        return false;
    }
    GlContext::Shared();
    library = PluginLibrary::Load(ZELTO_PLUGIN_PATH);
    baselineLibrary = PluginLibrary::Load(baselinePath);
    library->SetStateChecking(false);
    baselineLibrary->SetStateChecking(false);
    return true;
}

// The plugin at ZELTO_BASELINE_PLUGIN (another build of it, e.g. an earlier commit) and this
// one, side by side in one run: Korvo at 1280 x 720, frames alternating. Argument: 0 the
// defaults, 1 all off. Counters: each one's median frame in ms and the ratio this / baseline.
void KorvoAgainstBaseline(benchmark::State& state) {
    constexpr std::uint32_t kWidth = 1280, kHeight = 720;
    std::unique_ptr<PluginLibrary> library, baselineLibrary;
    if (!LoadWithBaseline(state, library, baselineLibrary)) return;
    auto current = PluginInstance::Instantiate(*library, {0, 0, kWidth, kHeight});
    auto baseline = PluginInstance::Instantiate(*baselineLibrary, {0, 0, kWidth, kHeight});
    if (!current || !baseline) {
        state.SkipWithError("instantiation failed");
        return;
    }
    if (state.range(0) == 1)
        for (PluginInstance* instance : {&*current, &*baseline})
            for (const auto& [name, value] : kAllOff) instance->SetParameter(name, value);
    HostFramebuffer target = HostFramebuffer::Create(kWidth, kHeight);
    InputTexture input = InputTexture::Create(MakeDemoFigure(kWidth, kHeight, 0.0, DemoBackground::kBackdrop));
    double time = 0.0;
    auto frame = [&](PluginInstance& instance) {
        const auto start = std::chrono::steady_clock::now();
        instance.RenderFrame(HostClock::At(time, 120.f), target, input.Info());
        glFinish();
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    };
    for (int warmUp = 0; warmUp < 4; ++warmUp) {
        time += 1.0 / 60.0;
        frame(*current);
        frame(*baseline);
    }
    std::vector<double> currentMs, baselineMs;
    for (auto _ : state) {
        time += 1.0 / 60.0;
        currentMs.push_back(frame(*current));
        baselineMs.push_back(frame(*baseline));
    }
    state.counters["this_ms"] = Median(currentMs);
    state.counters["baseline_ms"] = Median(baselineMs);
    state.counters["ratio"] = Median(currentMs) / Median(baselineMs);
    current->Deinstantiate();
    baseline->Deinstantiate();
    input.Release();
    target.Release();
}

BENCHMARK(KorvoAgainstBaseline)->Arg(0)->Arg(1)->Iterations(15)->Unit(benchmark::kMillisecond)->UseRealTime();

// The longest frame after a control change that brings in programs not drawn before, this
// build against ZELTO_BASELINE_PLUGIN, alternating fresh instances (each on its own registry,
// so nothing is shared between them). Argument: 0 "Material" "None" -> "Sand Dust" ("Debris"
// at its default), 1 "Studio_3D" 0 -> 1. Run with MESA_SHADER_CACHE_DISABLE=true, or Mesa's
// disk cache hides the compiles after the first run.
void KorvoSwitchLongestFrame(benchmark::State& state) {
    constexpr std::uint32_t kWidth = 1280, kHeight = 720;
    std::unique_ptr<PluginLibrary> library, baselineLibrary;
    if (!LoadWithBaseline(state, library, baselineLibrary)) return;
    HostFramebuffer target = HostFramebuffer::Create(kWidth, kHeight);
    InputTexture input = InputTexture::Create(MakeDemoFigure(kWidth, kHeight, 0.0, DemoBackground::kBackdrop));
    const std::pair<const char*, float> change =
        state.range(0) == 0 ? std::make_pair("Material", 10.f) : std::make_pair("Studio_3D", 1.f);
    double time = 0.0;
    auto longestAfterChange = [&](PluginLibrary& plugin) {
        auto instance = PluginInstance::Instantiate(plugin, {0, 0, kWidth, kHeight});
        if (!instance) return -1.0;
        auto frame = [&] {
            time += 1.0 / 60.0;
            const auto start = std::chrono::steady_clock::now();
            instance->RenderFrame(HostClock::At(time, 120.f), target, input.Info());
            glFinish();
            return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        };
        for (int settle = 0; settle < 6; ++settle) frame();
        instance->SetParameter(change.first, change.second);
        double longest = 0.0;
        for (int after = 0; after < 5; ++after) longest = std::max(longest, frame());
        instance->Deinstantiate();
        return longest;
    };
    std::vector<double> currentMs, baselineMs;
    for (auto _ : state) {
        currentMs.push_back(longestAfterChange(*library));
        baselineMs.push_back(longestAfterChange(*baselineLibrary));
    }
    state.counters["this_longest_ms"] = Median(currentMs);
    state.counters["baseline_longest_ms"] = Median(baselineMs);
    input.Release();
    target.Release();
}

BENCHMARK(KorvoSwitchLongestFrame)->Arg(0)->Arg(1)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
