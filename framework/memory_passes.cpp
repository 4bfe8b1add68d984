// Sections: sizes, history, pre-pass, state.
#include <algorithm>
#include <cmath>
#include <string>

#include "framework/memory_passes.h"

#include "pass_core/texture_units.h"
#include "framework_glsl.h"

namespace zelto {
namespace {

// The area budget MemorySize gives the history and state targets; the pre-pass hands CapArea its
// own cap instead.
constexpr double kMemoryAreaCap = 2073600.0;  // 1920 x 1080

// The memory passes' units in the effect programs.
constexpr int kPreUnit = 4;
constexpr int kStateUnit = 8;
constexpr int kFirstHistoryUnit = 9;  // echoTex0..echoTex3 on 9..12

// std::lround rounds halves away from zero: a 1279-wide viewport at scale 0.5 gives 639.5, hence
// 640.
int RoundHalfAway(double value) { return static_cast<int>(std::lround(value)); }

// Shrinks (w, h) to at most `budget` pixels, keeping the aspect.
void CapArea(int& width, int& height, double budget) {
    // Both sides scale by 1/sqrt(area/budget), and truncation keeps the area at or under the
    // budget: 3840 x 2160 against 2073600 gives a ratio of 4, f = 0.5 and 1920 x 1080. The floor
    // of 8 per side still applies after that.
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
    // A positive fixed width returns the fixed width and height as given, with no floor of 8 and
    // no area cap.
    if (fixedWidth > 0) {
        width = fixedWidth;
        height = fixedHeight;
        return;
    }
    // Never shorter than min(ih, 720) rows, so the pre-pass does not become visibly coarse.
    double p = scale;
    const double rows = internalHeight;
    // At 720 rows or fewer, a scale below 1 becomes full size. Above 720 rows the scale is raised
    // just enough for 720 rows: 1080 rows at 0.5 would give 540, so p becomes 720/1080 and a 1920
    // x 1080 internal size gives 1280 x 720.
    if (internalHeight <= 720 && rows * p < rows) p = 1.0;
    if (internalHeight > 720 && rows * p < 720.0) p = 720.0 / rows;
    width = std::max(8, RoundHalfAway(p * internalWidth));
    height = std::max(8, RoundHalfAway(p * rows));
    CapArea(width, height, std::max(4096.0, pixelCap));
}

// ---------------------------------------------------------------- history
bool HistoryPass::Init(const PassSetup& setup) {
    quad_ = &setup.quad;
    count_ = setup.config.memory.historyCount;
    scale_ = setup.config.memory.historyScale;
    interval_ = setup.config.memory.historyInterval;
    // With no history frames nothing is built and Init still succeeds; Prepare then skips the
    // pass.
    if (count_ <= 0) return true;
    ffglex::UniformLayout layout({{"inputTexture", units::kPassInput0}});
    maxUV_ = layout.Add("maxUV");
    return setup.builder.Build(program_, kProgram, {glsl::kHistoryCopy, glsl::kHistoryCopySize}, layout);
}

Prepared HistoryPass::Prepare(FrameState& state) {
    if (count_ <= 0) return Prepared::kSkips;
    int w = 0, h = 0;
    MemorySize(state.frame.viewportWidth, state.frame.viewportHeight, scale_, w, h);
    // All targets are made again when the size changes or the first is missing. Creation stops at
    // the first failure and leaves width and height at 0, which Run and BindEffectInputs treat as
    // no history.
    if (w != frames_.width || h != frames_.height || !frames_.targets[0].Present()) {
        for (auto& target : frames_.targets) target.Release();
        bool created = true;
        for (int i = 0; i < count_ && created; ++i) created = frames_.targets[i].Create(w, h, GL_RGBA8);
        frames_.width = created ? w : 0;
        frames_.height = created ? h : 0;
        frames_.refill = true;
    }
    return Prepared::kRuns;
}

void HistoryPass::Run(FrameState& state) {
    const FrameContext& frame = state.frame;
    const int count = count_;
    const bool refill = frames_.refill;
    frames_.refill = false;
    const double now = frame.hostTime;
    const double sinceLast = now - frames_.lastCapture;
    // Every slot takes the current input on the first capture, after a reallocation, when host
    // time runs backwards or after a gap over 1.5 seconds, so no slot holds a stale or missing
    // frame.
    const bool fillAll = frames_.lastCapture < 0.0 || sinceLast < 0.0 || sinceLast > 1.5 || refill;
    // The first capture counts as long overdue, so the interval test below passes.
    const double elapsed = frames_.lastCapture < 0.0 ? 1e9 : sinceLast;
    double interval = interval_;
    // An effect's Delay replaces the configured interval, floored at 20 ms.
    if (state.controls.hasDelay) interval = std::max(0.02, static_cast<double>(state.controls.delay));
    if (frames_.width > 0 && (fillAll || elapsed >= interval)) {
        {
            ffglex::ScopedProgram program(program_.Program());
            ffglex::ScopedTextureUnits units;
            ffglex::ScopedViewport viewport(0, 0, frames_.width, frames_.height);
            units.Bind(units::kPassInput0, state.outputs.input.texture);
            program_.SetVec2(maxUV_, frame.maxU, frame.maxV);
            const int first = fillAll ? 0 : frames_.writeIndex;
            const int last = fillAll ? count - 1 : frames_.writeIndex;
            for (int slot = first; slot <= last; ++slot) {
                ffglex::ScopedFramebuffer target(frames_.targets[slot].Framebuffer());
                quad_->Draw();
                frames_.captureTimes[slot] = now;
            }
        }
        // writeIndex is the next slot to write, so the newest frame sits just before it; after a
        // full fill it restarts at 0. With count 3 the slots written run 0, 1, 2, 0 and so on.
        frames_.writeIndex = fillAll ? 0 : (frames_.writeIndex + 1) % count;
        frames_.lastCapture = now;
    }
}

void HistoryPass::DeclareEffectInputs(const FrameworkConfig& config, ffglex::UniformLayout& layout) {
    if (config.memory.historyCount <= 0) return;
    // All four samplers are declared whatever the count, so the main program's layout is the same
    // for any count above 0.
    for (int i = 0; i < kHistorySlots; ++i) layout.AddSampler("echoTex" + std::to_string(i), kFirstHistoryUnit + i);
    inEffect_ = {layout.Add("echoAge"), layout.Add("echoCount")};
}

void HistoryPass::BindEffectInputs(const FrameState& state, const EffectProgramDraw& draw) const {
    // Only main program draws read the history, and only when targets exist.
    if (draw.kind != EffectProgramKind::kMain || count_ <= 0 || frames_.width <= 0) return;
    float ages[kHistorySlots] = {};
    for (int i = 0; i < kHistorySlots; ++i) {
        // Newest first; slots beyond the n-th repeat the oldest.
        const int j = std::min(i, count_ - 1);
        // The double modulo keeps a negative C++ remainder in range. With count 3 and writeIndex
        // 1, echoTex0 to echoTex3 read slots 0, 2, 1 and 1.
        const int slot = ((frames_.writeIndex - 1 - j) % count_ + count_) % count_;
        draw.units.Bind(kFirstHistoryUnit + i, frames_.targets[slot].Texture());
        const double age = state.frame.hostTime - frames_.captureTimes[slot];
        // An age below zero, when host time ran backwards, reads as 0.
        ages[i] = age > 0.0 ? static_cast<float>(age) : 0.f;
    }
    draw.program.SetVec4(inEffect_.echoAge, ages[0], ages[1], ages[2], ages[3]);
    draw.program.SetInt(inEffect_.echoCount, count_);
}

void HistoryPass::Release() {
    program_.Release();
    for (auto& target : frames_.targets) target.Release();
    frames_.width = frames_.height = 0;
    frames_.writeIndex = 0;
    // A negative last capture makes the next Run fill every slot.
    frames_.lastCapture = -1.0;
    frames_.refill = false;
}

// ---------------------------------------------------------------- pre-pass and state
bool MemoryProgramPass::Init(const PassSetup& setup) {
    quad_ = &setup.quad;
    settings_ = &setup.config.memory;
    // The pointers to members pick the pass's switch and text; a disabled pass builds nothing and
    // still succeeds.
    return !(settings_->*enabled_) ||
           effect_->BuildEffectProgram(program_, setup.config.*source_, EffectProgram::kMemoryPass);
}

Prepared MemoryProgramPass::Prepare(FrameState& state) {
    // This is cleared before the targets are checked, so BindEffectInputs binds this pass only in
    // frames where its Run drew.
    drawn_ = false;
    return settings_->*enabled_ ? PrepareTargets(state) : Prepared::kSkips;
}

// ---------------------------------------------------------------- pre-pass
Prepared PrePass::PrepareTargets(const FrameState& state) {
    int w = 0, h = 0;
    PrePassSize(state.frame.internalWidth, state.frame.internalHeight, settings_->preScale, settings_->prePixelCap,
                settings_->preFixedWidth, settings_->preFixedHeight, w, h);
    if (w != target_.width || h != target_.height || !target_.target.Present()) {
        // A fixed-size pre-pass gets 32-bit float channels, a scaled one 16-bit.
        const GLenum format = settings_->preFixedWidth > 0 ? GL_RGBA32F : GL_RGBA16F;
        const bool created = target_.target.Create(w, h, format);
        target_.width = created ? w : 0;
        target_.height = created ? h : 0;
    }
    // A failed creation skips the pass, so Run never divides by a zero width or height.
    return target_.width > 0 ? Prepared::kRuns : Prepared::kSkips;
}

void PrePass::Run(FrameState& state) {
    const float texelX = 1.f / static_cast<float>(target_.width), texelY = 1.f / static_cast<float>(target_.height);
    {
        ffglex::ScopedViewport viewport(0, 0, target_.width, target_.height);
        // The resolution uniform carries the internal size, not the pre-pass target's; preTexel
        // gives the target's own texel size.
        Draw(state, EffectProgramKind::kPrePass, target_.target.Framebuffer(), state.frame.internalWidth,
             state.frame.internalHeight, [&](const ffglex::Shader& program) { program.SetVec2(preTexel_, texelX, texelY); });
    }
    drawn_ = true;
}

void PrePass::DeclareEffectInputs(const FrameworkConfig& config, ffglex::UniformLayout& layout) {
    if (!config.memory.preEnabled) return;
    layout.AddSampler("preTex", kPreUnit);
    preTexel_ = layout.Add("preTexel");
}

void PrePass::BindEffectInputs(const FrameState&, const EffectProgramDraw& draw) const {
    // The pre-pass program does not read its own target; the state and main programs bind it only
    // after this frame's pre-pass drew.
    if (draw.kind == EffectProgramKind::kPrePass || !drawn_) return;
    draw.units.Bind(kPreUnit, target_.target.Texture());
    draw.program.SetVec2(preTexel_, 1.f / static_cast<float>(target_.width), 1.f / static_cast<float>(target_.height));
}

void PrePass::Release() {
    program_.Release();
    target_.target.Release();
    target_.width = target_.height = 0;
    drawn_ = false;
}

// ---------------------------------------------------------------- state
Prepared StatePass::PrepareTargets(const FrameState& state) {
    int w = 0, h = 0;
    MemorySize(state.frame.viewportWidth, state.frame.viewportHeight, settings_->stateScale, w, h);
    if (w != targets_.width || h != targets_.height || !targets_.pair.Member(0).Present()) {
        targets_.pair.Release();
        const bool created = targets_.pair.Create(w, h, GL_RGBA16F);
        targets_.width = created ? w : 0;
        targets_.height = created ? h : 0;
        // A fresh pair starts from transparent black on the next Run; a failed one leaves width at
        // 0.
        targets_.reset = created;
    }
    return Prepared::kRuns;
}

void StatePass::Run(FrameState& state) {
    // Starts again from transparent black after a reallocation, on the first frame, after
    // host time runs backwards and after a pause of more than a second.
    const bool reset = targets_.reset;
    targets_.reset = false;
    const double now = state.frame.hostTime;
    const double since = now - targets_.clock;
    // A clock of -1 marks the first frame after construction or Release.
    if (reset || targets_.clock == -1.0 || since < 0.0 || since > 1.0) {
        targets_.stepSeconds = static_cast<float>(1.0 / 60.0);
        if (targets_.width > 0) targets_.pair.Clear();
    } else {
        // Otherwise stateDt is the real gap, held between 1/240 and 1/15 s: 0.5 s gives about
        // 0.0667 and 2 ms about 0.0042.
        targets_.stepSeconds = static_cast<float>(std::clamp(since, 1.0 / 240.0, 1.0 / 15.0));
    }
    targets_.clock = now;
    if (targets_.width <= 0) return;

    // This is set before the loop, so with zero iterations the main program still reads the
    // current member.
    drawn_ = true;
    ffglex::ScopedViewport viewport(0, 0, targets_.width, targets_.height);
    for (int iteration = 0; iteration < settings_->stateIterations; ++iteration) {
        // Each iteration reads the state the last one wrote (the pair's current member).
        Draw(state, EffectProgramKind::kState, targets_.pair.Next().Framebuffer(), state.frame.viewportWidth,
             state.frame.viewportHeight,
             [&](const ffglex::Shader& program) { program.SetInt(inEffect_.stateIter, iteration); });
        // The flip makes the member just written the current one, read by the next iteration and,
        // after the loop, by BindEffectInputs; two iterations starting from A write B, then A.
        targets_.pair.Flip();
    }
}

void StatePass::DeclareEffectInputs(const FrameworkConfig& config, ffglex::UniformLayout& layout) {
    if (!config.memory.stateEnabled) return;
    layout.AddSampler("stateTex", kStateUnit);
    inEffect_ = {layout.Add("stateTexel"), layout.Add("stateDt"), layout.Add("stateIter")};
}

void StatePass::BindEffectInputs(const FrameState&, const EffectProgramDraw& draw) const {
    // The state program reads stateTex as its previous iteration; the pre-pass program never reads
    // it.
    if (draw.kind == EffectProgramKind::kPrePass || !drawn_) return;
    draw.units.Bind(kStateUnit, targets_.pair.Current().Texture());
    draw.program.SetVec2(inEffect_.stateTexel, 1.f / static_cast<float>(targets_.width),
                         1.f / static_cast<float>(targets_.height));
    draw.program.SetFloat(inEffect_.stateDt, targets_.stepSeconds);
}

void StatePass::Release() {
    program_.Release();
    targets_.pair.Release();
    targets_.width = targets_.height = 0;
    // A clock of -1 makes the next Run clear the state and restart at a step of 1/60 s.
    targets_.clock = -1.0;
    targets_.reset = false;
    drawn_ = false;
}

}  // namespace zelto
