// Sections: sizes, set-up and targets, history, pre-pass, state, main-pass bindings.
#include <algorithm>
#include <cmath>

#include "framework/memory_passes.h"

#include "frame/texture_units.h"
#include "framework/effect_uniforms.h"
#include "framework_glsl.h"

namespace zelto {
namespace {

constexpr double kMemoryAreaCap = 2073600.0;  // 1920 x 1080

namespace u = effect_uniforms;
enum HistoryUniform { kHistoryMaxUV };

int RoundHalfAway(double value) { return static_cast<int>(std::lround(value)); }

// Shrinks (w, h) to at most `budget` pixels, keeping the aspect.
void CapArea(int& width, int& height, double budget) {
    const double ratio = static_cast<double>(width) * static_cast<double>(height) / budget;
    if (ratio <= 1.0) return;
    const double f = 1.0 / std::sqrt(ratio);
    width = std::max(8, static_cast<int>(std::trunc(width * f)));
    height = std::max(8, static_cast<int>(std::trunc(height * f)));
}

}  // namespace

void MemorySize(int viewportWidth, int viewportHeight, float scale, int& width, int& height) {
    width = std::max(8, RoundHalfAway(static_cast<double>(viewportWidth) * scale));
    height = std::max(8, RoundHalfAway(static_cast<double>(viewportHeight) * scale));
    CapArea(width, height, kMemoryAreaCap);
}

void PrePassSize(int internalWidth, int internalHeight, float scale, double pixelCap, int fixedWidth,
                 int fixedHeight, int& width, int& height) {
    if (fixedWidth > 0) {
        width = fixedWidth;
        height = fixedHeight;
        return;
    }
    // Never shorter than min(ih, 720) rows, so the pre-pass does not become visibly coarse.
    double p = scale;
    const double rows = internalHeight;
    if (internalHeight <= 720 && rows * p < rows) p = 1.0;
    if (internalHeight > 720 && rows * p < 720.0) p = 720.0 / rows;
    width = std::max(8, RoundHalfAway(p * internalWidth));
    height = std::max(8, RoundHalfAway(p * rows));
    CapArea(width, height, std::max(4096.0, pixelCap));
}

bool MemoryPasses::Init(const FrameworkConfig& config, const PassProgramBuilder& builder,
                        const ffglex::ScreenQuad& quad, EffectPrograms& effect) {
    quad_ = &quad;
    effect_ = &effect;
    settings_ = &config.memory;
    const ffglex::UniformLayout history{{"maxUV"}, {{"inputTexture", units::kPassInput0}}};
    return (!settings_->stateEnabled || effect.BuildEffectProgram(stateProgram_, config.stateSource)) &&
           (!settings_->preEnabled || effect.BuildEffectProgram(preProgram_, config.preSource)) &&
           (settings_->historyCount <= 0 || builder.Build(historyProgram_, PassShader::kHistoryCopy,
                                                         {glsl::kHistoryCopy, glsl::kHistoryCopySize}, history));
}

void MemoryPasses::Resize(const FrameContext& frame) {
    if (settings_->historyCount > 0) {
        int w = 0, h = 0;
        MemorySize(frame.viewportWidth, frame.viewportHeight, settings_->historyScale, w, h);
        if (w != history_.width || h != history_.height || !history_.targets[0].Present()) {
            for (auto& target : history_.targets) target.Release();
            bool created = true;
            for (int i = 0; i < settings_->historyCount && created; ++i)
                created = history_.targets[i].Create(w, h, GL_RGBA8);
            history_.width = created ? w : 0;
            history_.height = created ? h : 0;
            history_.refill = true;
        }
    }
    if (settings_->preEnabled) {
        int w = 0, h = 0;
        PrePassSize(frame.internalWidth, frame.internalHeight, settings_->preScale, settings_->prePixelCap,
                    settings_->preFixedWidth, settings_->preFixedHeight, w, h);
        if (w != prePass_.width || h != prePass_.height || !prePass_.target.Present()) {
            const GLenum format = settings_->preFixedWidth > 0 ? GL_RGBA32F : GL_RGBA16F;
            const bool created = prePass_.target.Create(w, h, format);
            prePass_.width = created ? w : 0;
            prePass_.height = created ? h : 0;
        }
    }
    if (settings_->stateEnabled) {
        int w = 0, h = 0;
        MemorySize(frame.viewportWidth, frame.viewportHeight, settings_->stateScale, w, h);
        if (w != state_.width || h != state_.height || !state_.pair.Member(0).Present()) {
            state_.pair.Release();
            const bool created = state_.pair.Create(w, h, GL_RGBA16F);
            state_.width = created ? w : 0;
            state_.height = created ? h : 0;
            state_.reset = created;
        }
    }
}

void MemoryPasses::RunHistory(const FrameContext& frame, const FrameControls& controls, GLuint input) {
    const int count = settings_->historyCount;
    const bool refill = history_.refill;
    history_.refill = false;
    const double now = frame.hostTime;
    const double sinceLast = now - history_.lastCapture;
    const bool fillAll = history_.lastCapture < 0.0 || sinceLast < 0.0 || sinceLast > 1.5 || refill;
    const double elapsed = history_.lastCapture < 0.0 ? 1e9 : sinceLast;
    double interval = settings_->historyInterval;
    if (controls.hasDelay) interval = std::max(0.02, static_cast<double>(controls.delay));
    if (history_.width <= 0 || !(fillAll || elapsed >= interval)) return;

    {
        ffglex::ScopedProgram program(historyProgram_.Program());
        ffglex::ScopedTextureUnits units;
        ffglex::ScopedViewport viewport(0, 0, history_.width, history_.height);
        units.Bind(units::kPassInput0, input);
        historyProgram_.SetVec2(kHistoryMaxUV, frame.maxU, frame.maxV);
        const int first = fillAll ? 0 : history_.writeIndex;
        const int last = fillAll ? count - 1 : history_.writeIndex;
        for (int slot = first; slot <= last; ++slot) {
            ffglex::ScopedFramebuffer target(history_.targets[slot].Framebuffer());
            quad_->Draw();
            history_.captureTimes[slot] = now;
        }
    }
    history_.writeIndex = fillAll ? 0 : (history_.writeIndex + 1) % count;
    history_.lastCapture = now;
}

// The inputs the pre-pass and state programs share with the main program: the standard and
// parameter uniforms, the input, the mask field, the motion and physics fields.
void MemoryPasses::BindEffectInputs(const ffglex::Shader& program, ffglex::ScopedTextureUnits& units,
                                    const FrameContext& frame, const FieldTextures& fields) {
    effect_->SendEffectUniforms(program);
    units.Bind(units::kInput, fields.input);
    program.SetVec2(u::kMaxUV, frame.maxU, frame.maxV);
    units.Bind(units::kMaskField, fields.mask);
    program.SetVec2(u::kFieldTexel, frame.fieldTexelX, frame.fieldTexelY);
    program.SetFloat(u::kBeatClock, frame.beatClock);
    if (fields.motion != 0) units.Bind(units::kMotionField, fields.motion);
    units.Bind(units::kPhysField, fields.physics);
}

void MemoryPasses::RunPrePass(const FrameContext& frame, const FieldTextures& fields) {
    if (prePass_.width <= 0) return;
    ffglex::ScopedFramebuffer target(prePass_.target.Framebuffer());
    ffglex::ScopedViewport viewport(0, 0, prePass_.width, prePass_.height);
    ffglex::ScopedProgram program(preProgram_.Program());
    ffglex::ScopedTextureUnits units;
    BindEffectInputs(preProgram_, units, frame, fields);
    preProgram_.SetVec2(ffglqs::uniforms::kResolution, static_cast<float>(frame.internalWidth),
                        static_cast<float>(frame.internalHeight));
    preProgram_.SetVec2(u::kPreTexel, 1.f / static_cast<float>(prePass_.width), 1.f / static_cast<float>(prePass_.height));
    quad_->Draw();
}

void MemoryPasses::RunStatePasses(const FrameContext& frame, const FieldTextures& fields) {
    // Starts again from transparent black after a reallocation, on the first frame, after
    // host time runs backwards and after a pause of more than a second.
    const bool reset = state_.reset;
    state_.reset = false;
    const double now = frame.hostTime;
    const double since = now - state_.clock;
    if (reset || state_.clock == -1.0 || since < 0.0 || since > 1.0) {
        state_.stepSeconds = static_cast<float>(1.0 / 60.0);
        if (state_.width > 0) state_.pair.Clear();
    } else {
        state_.stepSeconds = static_cast<float>(std::clamp(since, 1.0 / 240.0, 1.0 / 15.0));
    }
    state_.clock = now;
    if (state_.width <= 0) return;

    ffglex::ScopedViewport viewport(0, 0, state_.width, state_.height);
    for (int iteration = 0; iteration < settings_->stateIterations; ++iteration) {
        {
            ffglex::ScopedFramebuffer target(state_.pair.Next().Framebuffer());
            ffglex::ScopedProgram program(stateProgram_.Program());
            ffglex::ScopedTextureUnits units;
            BindEffectInputs(stateProgram_, units, frame, fields);
            stateProgram_.SetInt(u::kStateIter, iteration);
            stateProgram_.SetVec2(ffglqs::uniforms::kResolution, static_cast<float>(frame.viewportWidth),
                                  static_cast<float>(frame.viewportHeight));
            BindStateAndPreTextures(stateProgram_, units);
            quad_->Draw();
        }
        state_.pair.Flip();
    }
}

void MemoryPasses::BindForMainPass(const ffglex::Shader& program, ffglex::ScopedTextureUnits& units,
                                   const FrameContext& frame) const {
    const int count = settings_->historyCount;
    if (count > 0 && history_.width > 0) {
        float ages[4] = {0, 0, 0, 0};
        for (int i = 0; i < 4; ++i) {
            // Newest first; slots beyond the n-th repeat the oldest.
            const int j = std::min(i, count - 1);
            const int slot = ((history_.writeIndex - 1 - j) % count + count) % count;
            units.Bind(units::kEchoFirst + i, history_.targets[slot].Texture());
            const double age = frame.hostTime - history_.captureTimes[slot];
            ages[i] = age > 0.0 ? static_cast<float>(age) : 0.f;
        }
        program.SetVec4(u::kEchoAge, ages[0], ages[1], ages[2], ages[3]);
        program.SetInt(u::kEchoCount, count);
    }
    BindStateAndPreTextures(program, units);
}

void MemoryPasses::BindStateAndPreTextures(const ffglex::Shader& program, ffglex::ScopedTextureUnits& units) const {
    if (settings_->stateEnabled && state_.width > 0) {
        units.Bind(units::kStateTex, state_.pair.Current().Texture());
        program.SetVec2(u::kStateTexel, 1.f / static_cast<float>(state_.width), 1.f / static_cast<float>(state_.height));
        program.SetFloat(u::kStateDt, state_.stepSeconds);
    }
    if (settings_->preEnabled && prePass_.width > 0) {
        units.Bind(units::kPreTex, prePass_.target.Texture());
        program.SetVec2(u::kPreTexel, 1.f / static_cast<float>(prePass_.width), 1.f / static_cast<float>(prePass_.height));
    }
}

void MemoryPasses::Release() {
    historyProgram_.Release();
    preProgram_.Release();
    stateProgram_.Release();
    for (auto& target : history_.targets) target.Release();
    history_.width = history_.height = 0;
    history_.writeIndex = 0;
    history_.lastCapture = -1.0;
    history_.refill = false;
    prePass_.target.Release();
    prePass_.width = prePass_.height = 0;
    state_.pair.Release();
    state_.width = state_.height = 0;
    state_.clock = -1.0;
    state_.reset = false;
}

int MemoryPasses::ProgramsHeld() const {
    return (historyProgram_.IsReady() ? 1 : 0) + (preProgram_.IsReady() ? 1 : 0) + (stateProgram_.IsReady() ? 1 : 0);
}

}  // namespace zelto
