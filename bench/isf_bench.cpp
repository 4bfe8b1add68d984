// An ISF filter as a ZeltoFX effect against the same shader drawn bare in one pass, side by side:
// each iteration renders one frame of each, alternating, on the same input at the same size, and
// times each after glFinish. The framework's controls are neutral. Counters: each frame's mean
// time in ms and their ratio. On llvmpipe the numbers measure the CPU rasteriser: compare runs
// on the same machine only.
//   MESA_GL_VERSION_OVERRIDE=4.1 MESA_GLSL_VERSION_OVERRIDE=410 build/bench/isf_bench
#include <benchmark/benchmark.h>

#include <GL/glew.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "effects/isf/isf_bare_draw.h"
#include "effects/isf/isf_effect.h"
#include "host/demo_figure.h"
#include "host/gl_context.h"
#include "host/host_framebuffer.h"
#include "host/input_texture.h"
#include "isf/reader.h"
#include "sdk/gl_loader.h"

namespace {

using namespace zelto::host;

// Corpus filters of one pass, from the simplest on.
const char* const kShaders[] = {"Bright.fs", "Color Posterize.fs", "Chroma Zoom.fs"};

std::filesystem::path CorpusFolder() {
    const char* named = std::getenv("ZELTO_ISF_CORPUS_DIR");
    return std::filesystem::path(named != nullptr && *named != '\0' ? named : ZELTO_ISF_CORPUS);
}

void IsfFilterAgainstBare(benchmark::State& state) {
    const auto width = static_cast<std::uint32_t>(state.range(1));
    const auto height = static_cast<std::uint32_t>(state.range(2));
    const std::string file = kShaders[state.range(0)];
    GlContext::Shared();
    if (!ffglex::EnsureGlLoaded()) {
        state.SkipWithError("no GL");
        return;
    }
    zelto::isf::Error error;
    const auto bundle = zelto::isf::ReadShaderFiles(CorpusFolder() / file, error);
    const auto shader = bundle ? zelto::IsfShader::FromBundle(*bundle, error) : nullptr;
    if (!shader) {
        state.SkipWithError(error.OneLine().c_str());
        return;
    }
    zelto::IsfEffect effect(shader);
    for (const auto& [name, value] : {std::pair{"Scope", 0.f}, {"Inertia", 0.f}, {"Motion_Mode", 0.f},
                                      {"Studio_3D", 0.f}, {"Material", 0.f}, {"Render_Scale", 1.f}})
        effect.FindParam(name)->SetValue(value);
    zelto::IsfBareDraw bare;
    if (effect.InitGL({0, 0, width, height}) != ffgl::kSuccess || !bare.Build(effect)) {
        state.SkipWithError("the programs did not build");
        return;
    }
    InputTexture input = InputTexture::Create(MakeDemoFigure(width, height, 0.0, DemoBackground::kBackdrop));
    HostFramebuffer target = HostFramebuffer::Create(width, height);
    ffgl::TextureInfo* inputs[1] = {input.Info()};
    double time = 0.0;
    auto effectFrame = [&] {
        effect.SetTime(time += 1.0 / 60.0);
        target.Bind();
        effect.ProcessOpenGL({1, inputs, target.Framebuffer()});
        glFinish();
    };
    auto bareFrame = [&] {
        target.Bind();
        bare.Draw(effect, *input.Info(), static_cast<int>(width), static_cast<int>(height));
        glFinish();
    };
    for (int i = 0; i < 3; ++i) {  // programs compiled, targets made
        effectFrame();
        bareFrame();
    }
    using Clock = std::chrono::steady_clock;
    double effectSeconds = 0.0, bareSeconds = 0.0;
    for (auto _ : state) {
        const auto start = Clock::now();
        effectFrame();
        const auto middle = Clock::now();
        bareFrame();
        const auto end = Clock::now();
        effectSeconds += std::chrono::duration<double>(middle - start).count();
        bareSeconds += std::chrono::duration<double>(end - middle).count();
    }
    const double frames = static_cast<double>(state.iterations());
    state.counters["effect_ms"] = 1000.0 * effectSeconds / frames;
    state.counters["bare_ms"] = 1000.0 * bareSeconds / frames;
    state.counters["ratio"] = bareSeconds > 0.0 ? effectSeconds / bareSeconds : 0.0;
    state.SetLabel(file);
    bare.Release();
    effect.DeInitGL();
    input.Release();
    target.Release();
}

// {shader, width, height}
BENCHMARK(IsfFilterAgainstBare)
    ->Args({0, 1280, 720})
    ->Args({1, 1280, 720})
    ->Args({2, 1280, 720})
    ->Iterations(40)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
