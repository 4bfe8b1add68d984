/*
 * Runs the debris pass family's frame cycle. Init stores the clamped automatic material, the
 * program builder and the screen quad. Prepare checks that debris is wanted, that the programs are
 * ready, and that the colour target, simulation and geometry are available; it then routes the
 * main pass into that target. Run advances the clock, turns the controls into values held in
 * range, simulates on the effect texture and draws into the host viewport. Run dereferences quad_
 * and the colour target unchecked, so it relies on Prepare having returned kRuns.
 */
#include "debris/debris_pass.h"

#include <algorithm>
#include <cmath>

namespace zelto {
namespace {

// A control that is not a finite number takes its default; then it is held to its range.
float SafeControl(float value, float fallback, float low, float high) {
    // The fallback is returned unclamped. A NaN amount gives 0, an amount of 1.5 gives 1, and a
    // frame step of 0.1 s gives 1/15.
    return std::isfinite(value) ? std::clamp(value, low, high) : fallback;
}

}  // namespace

DebrisControls DebrisControlsOf(const FrameControls& controls) {
    DebrisControls debris;
    debris.amount = controls.debris;
    // Rounds to the nearest option: 3.6 becomes option 4, which DebrisMaterialRow maps to row 2.
    debris.materialOption = static_cast<int>(std::lround(controls.material));
    debris.collide = controls.collide;
    debris.ground = controls.ground;
    debris.inertia = controls.hasInertia ? controls.inertia : 1.f;  // a missing "Inertia" counts as 1
    return debris;
}

bool DebrisPass::Init(const PassSetup& setup) {
    // Clamped so the automatic material always indexes the table: 12 becomes 9 and -1 becomes 0.
    autoMaterial_ = std::clamp(setup.config.autoMaterial, 0, kDebrisMaterialCount - 1);
    programs_.Init(setup.builder);
    quad_ = &setup.quad;
    return true;
}

Prepared DebrisPass::Prepare(FrameState& state) {
    const FrameContext& frame = state.frame;
    // A material, an amount above 0.001 and its resources, tested in that order.
    if (!state.features.debris || frame.internalWidth <= 0 || frame.internalHeight <= 0 || quad_ == nullptr)
        return Prepared::kSkips;
    // The checks short-circuit, so no target is acquired while the programs are still linking or
    // have failed.
    if (!programs_.Ready() || !SharedTargetPool::Acquire(colourTarget_, frame.internalWidth, frame.internalHeight) ||
        !simulation_.Prepare() || !drawing_.PrepareGeometry())
        return Prepared::kSkips;
    // Recorded only after every check passed; MakeFrameValues takes the aspect from them.
    width_ = frame.internalWidth;
    height_ = frame.internalHeight;
    // The accumulation targets follow the host viewport; without them the effect shows alone.
    withPieces_ = drawing_.PrepareAccumulation(frame.viewportWidth, frame.viewportHeight);
    state.route = MainRoute::kDebris;
    state.mainTarget = ColourTarget();
    return Prepared::kRuns;
}

DebrisFrameValues DebrisPass::MakeFrameValues(const DebrisControls& controls, float frameStepSeconds) const {
    DebrisFrameValues values;
    values.material = &kDebrisMaterials[static_cast<std::size_t>(
        DebrisMaterialRow(controls.materialOption, autoMaterial_))];
    values.amount = SafeControl(controls.amount, 0.f, 0.f, 1.f);
    values.collide = SafeControl(controls.collide, 1.f, 0.f, 1.f);
    values.ground = SafeControl(controls.ground, 1.f, 0.f, 1.f);
    values.inertia = SafeControl(controls.inertia, 1.f, 0.f, 2.f);
    values.dt = SafeControl(frameStepSeconds, 1.f / 60.f, 1.f / 240.f, 1.f / 15.f);
    values.seed = simulation_.Clock().Seed();
    values.particleTime = simulation_.Clock().particleTime;
    // A 1920 by 1080 internal size gives 1.7778; before any Prepare the height is 0, and the same
    // ratio is used.
    values.aspect = height_ >= 1 ? static_cast<float>(width_) / static_cast<float>(height_) : 1.7778f;
    return values;
}

void DebrisPass::Run(FrameState& state) {
    const FrameContext& frame = state.frame;
    // Sanitized once, so the clock and the frame values move by the same step.
    const float dt = SafeControl(frame.frameStepSeconds, 1.f / 60.f, 1.f / 240.f, 1.f / 15.f);
    // Advanced before the values are made, so seed and particleTime are this frame's.
    simulation_.Advance(dt);
    const DebrisFrameValues values = MakeFrameValues(DebrisControlsOf(state.controls), dt);
    const GLuint effect = ColourTarget()->Texture();
    simulation_.Run(programs_, values, state.outputs, effect, *quad_);
    // Negative viewport sizes count as 0; the simulation above has still run, and only the drawing
    // is skipped.
    const int width = std::max(frame.viewportWidth, 0), height = std::max(frame.viewportHeight, 0);
    if (width <= 0 || height <= 0) return;
    drawing_.Draw(programs_, values, simulation_.Current(), effect, frame.viewportX, frame.viewportY, width, height,
                  withPieces_);
}

void DebrisPass::Release() {
    programs_.Release();
    simulation_.Release();
    drawing_.Release();
    SharedTargetPool::Release(colourTarget_);
    width_ = 0;
    height_ = 0;
    withPieces_ = false;
}

DebrisInspection DebrisPass::Inspect() const {
    DebrisInspection inspection;
    simulation_.Inspect(inspection);
    drawing_.Inspect(inspection);
    inspection.preparedWidth = width_;
    inspection.preparedHeight = height_;
    inspection.failed = programs_.Failed();
    inspection.autoMaterial = autoMaterial_;
    inspection.colourTarget = ColourTarget();
    return inspection;
}

}  // namespace zelto
