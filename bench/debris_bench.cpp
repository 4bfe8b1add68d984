// The debris pass on the headless host, at 1920 x 1080 and 3840 x 2160 (internal size = host
// size, as Korvo's automatic render scale gives there), 96 live "Fragment" pieces spread over the
// picture. Each iteration reloads the same pieces, runs the pass and waits for it (glFinish); the
// times are wall clock on llvmpipe, so compare runs on the same machine only.
//   DebrisRun:            the whole pass: simulation, atlas, instanced pieces, composite
//   DebrisRunNoPieces:    the whole pass with every piece dead (the tile passes and the plain copy)
//   DebrisSimulationAtlas: the same with a 1 x 1 host viewport (the drawing costs nothing)
//   PlainCopy:            a full-screen copy of the effect into the host framebuffer (the blit)
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string_view>
#include <vector>

#include "debris/debris_pass.h"
#include "host/gl_context.h"
#include "host/host_framebuffer.h"
#include "sdk/gl_loader.h"
#include "sdk/gl_scopes.h"
#include "sdk/screen_quad.h"
#include "sdk/shader.h"
#include "pass_core/pass_program.h"
#include "framework_glsl.h"

namespace {

using zelto::DebrisPass;

constexpr int kFragment = 2;

class DebrisScene {
public:
    DebrisScene(int width, int height) : width_(width), height_(height) {
        zelto::host::GlContext::Shared();
        ffglex::EnsureGlLoaded();
        zelto::FrameworkConfig config;
        config.autoMaterial = 6;
        ok_ = quad_.Create();
        pass_.Init(zelto::PassSetup{config, builder_, quad_});
        zelto::FrameState frame = Frame(width, height);
        ok_ = ok_ && pass_.Prepare(frame) == zelto::Prepared::kRuns && field_.Create(480, 270, GL_RGBA16F);
        if (!ok_) return;
        field_.Clear();
        host_ = zelto::host::HostFramebuffer::Create(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
        // The effect: a soft picture, opaque on the right half.
        std::vector<float> picture(static_cast<std::size_t>(width) * height * 4);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                float* t = &picture[(static_cast<std::size_t>(y) * width + x) * 4];
                const float a = x > width / 2 ? 1.f : 0.f;
                t[0] = 0.8f * a;
                t[1] = (static_cast<float>(y) / static_cast<float>(height)) * a;
                t[2] = 0.4f * a;
                t[3] = a;
            }
        {
            ffglex::ScopedTexture2D bound(pass_.Inspect().colourTarget->Texture());
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_FLOAT, picture.data());
        }
        // 96 live pieces on a grid, moving, some in front, some behind.
        for (int i = 0; i < DebrisPass::kPieceCount; ++i) {
            const float x = 0.05f + 0.9f * static_cast<float>(i % 12) / 11.f;
            const float y = 0.08f + 0.84f * static_cast<float>(i / 12) / 7.f;
            const float stage[4][4] = {{x, y, 0.3f * std::sin(static_cast<float>(i)), 0.2f},
                                       {0.7f, 0.03f, 0.5f * static_cast<float>(i), 1.f},
                                       {0.025f, 7.f * static_cast<float>(i) + 1.f, 0.f, 1.2f},
                                       {(i % 3 == 0) ? -0.3f : 0.2f, 0.f, 0.4f, 0.f}};
            for (int s = 0; s < 4; ++s)
                for (int c = 0; c < 4; ++c) pieces_[s][static_cast<std::size_t>(i) * 4 + c] = stage[s][c];
        }
        ok_ = copy_.Compile(zelto::FieldVertexText(),
                            std::string_view(zelto::glsl::kCopy, zelto::glsl::kCopySize),
                            ffglex::UniformLayout({{"src", 0}}));
    }
    ~DebrisScene() {
        pass_.Release();
        field_.Release();
        host_.Release();
        quad_.Release();
        copy_.Release();
    }
    bool Ok() const { return ok_; }

    void LoadPieces(bool alive = true) {
        for (int i = 0; i < DebrisPass::kPieceCount; ++i) pieces_[1][static_cast<std::size_t>(i) * 4] = alive ? 0.7f : 0.f;
        for (int s = 0; s < DebrisPass::kStageCount; ++s) {
            const zelto::DebrisInspection seen = pass_.Inspect();
            ffglex::ScopedTexture2D bound(seen.stageTextures[seen.currentSet][s]);
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, DebrisPass::kPieceCount, 1, GL_RGBA, GL_FLOAT, pieces_[s].data());
        }
    }
    void Run(int viewportWidth, int viewportHeight, bool alive = true) {
        LoadPieces(alive);
        zelto::FrameState frame = Frame(viewportWidth, viewportHeight);
        frame.outputs.physicsField = zelto::TextureView::Of(field_);
        frame.outputs.maskField = zelto::TextureView::Of(field_);
        pass_.Prepare(frame);
        host_.Bind({0, 0, static_cast<std::uint32_t>(viewportWidth), static_cast<std::uint32_t>(viewportHeight)});
        pass_.Run(frame);
        glFinish();
    }
    void Copy() {
        host_.Bind();
        ffglex::ScopedProgram program(copy_.Program());
        ffglex::ScopedTextureUnits units;
        units.Bind(0, pass_.Inspect().colourTarget->Texture());
        quad_.Draw();
        glFinish();
    }

private:
    // A "Fragment" frame at the scene's internal size and this host viewport.
    zelto::FrameState Frame(int viewportWidth, int viewportHeight) const {
        zelto::FrameState frame;
        frame.frame.internalWidth = width_;
        frame.frame.internalHeight = height_;
        frame.frame.viewportWidth = viewportWidth;
        frame.frame.viewportHeight = viewportHeight;
        frame.controls.debris = 1.f;
        frame.controls.material = kFragment;
        frame.features.debris = true;
        return frame;
    }

    int width_, height_;
    bool ok_ = false;
    zelto::PassProgramBuilder builder_;
    DebrisPass pass_;
    ffglex::RenderTarget field_;
    zelto::host::HostFramebuffer host_;
    ffglex::ScreenQuad quad_;
    ffglex::Shader copy_;
    std::array<std::vector<float>, 4> pieces_{std::vector<float>(DebrisPass::kPieceCount * 4),
                                              std::vector<float>(DebrisPass::kPieceCount * 4),
                                              std::vector<float>(DebrisPass::kPieceCount * 4),
                                              std::vector<float>(DebrisPass::kPieceCount * 4)};
};

enum class Work { kRun, kRunNoPieces, kSimulationAtlas, kCopy };

void Measure(benchmark::State& state, Work work) {
    const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    DebrisScene scene(width, height);
    if (!scene.Ok()) {
        state.SkipWithError("debris scene could not be made");
        return;
    }
    scene.Run(width, height);  // compiles and makes everything
    scene.Run(1, 1);
    auto once = [&] {
        switch (work) {
            case Work::kRun: scene.Run(width, height); break;
            case Work::kRunNoPieces: scene.Run(width, height, false); break;
            case Work::kSimulationAtlas: scene.Run(1, 1); break;
            case Work::kCopy: scene.Copy(); break;
        }
    };
    once();
    for (auto _ : state) once();
    state.counters["pixels"] = static_cast<double>(width) * height;
}

void DebrisRun(benchmark::State& state) { Measure(state, Work::kRun); }
void DebrisRunNoPieces(benchmark::State& state) { Measure(state, Work::kRunNoPieces); }
void DebrisSimulationAtlas(benchmark::State& state) { Measure(state, Work::kSimulationAtlas); }
void PlainCopy(benchmark::State& state) { Measure(state, Work::kCopy); }

BENCHMARK(PlainCopy)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(DebrisSimulationAtlas)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(DebrisRunNoPieces)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(DebrisRun)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
