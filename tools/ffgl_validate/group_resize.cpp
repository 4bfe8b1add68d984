// Resize churn: the viewport and the input size change at every frame for a few hundred
// frames, with the resize request a host sends; then, at one steady size, the live GL objects
// are counted before and after 100 frames. A steady frame creates none.
#include <algorithm>
#include <random>

#include "tools/ffgl_validate/groups.h"
#include "tools/ffgl_validate/validation_context.h"

namespace ffgl_validate {
namespace {

using zelto::host::GlObjectCount;
using zelto::host::HostFramebuffer;

constexpr RenderSize kSteadySize{160, 90};
constexpr int kInputSizes = 6;

RenderSize ChurnLimit(const ValidationContext& context) {
    // Large enough to move real targets around, small enough for a software rasteriser.
    const RenderSize main = context.Settings().size;
    return {std::min(main.width, 320u), std::min(main.height, 180u)};
}

void Churn(ValidationContext& context) {
    const RenderSize limit = ChurnLimit(context);
    std::vector<Stage> inputs;
    for (int i = 0; i < kInputSizes; ++i) {
        const RenderSize size = RandomSize(limit, context.Rng());
        inputs.push_back(Stage::CreateInputs(size, context.FedInputs()));
    }
    HostFramebuffer target = HostFramebuffer::Create(limit.width, limit.height);
    auto instance = context.Instantiate(limit, "resize churn");
    const int frames = context.Scaled(20, 40, 200);
    if (instance) {
        for (int frame = 0; frame < frames && !context.Failed(); ++frame) {
            if (!context.Step(frame, "resize and frame " + std::to_string(frame + 1))) continue;
            const RenderSize size = RandomSize(limit, context.Rng());
            const ffgl::Viewport viewport{0, 0, size.width, size.height};
            Stage& input = inputs[std::uniform_int_distribution<std::size_t>(0, inputs.size() - 1)(context.Rng())];
            const std::string what = "churn frame " + std::to_string(frame + 1) + ", viewport " + SizeText(size) +
                                     ", input " + SizeText(input.size);
            if (instance->Resize(viewport) != ffgl::kSuccess) context.Fail("resize answered failure", CodeText(ffgl::kResize) + ", " + what);
            context.CheckState(what);
            std::swap(input.target, target);  // the stage draws into the shared host framebuffer
            context.Frame(*instance, input, what, &viewport);
            std::swap(input.target, target);
        }
        context.Release(*instance, "resize churn");
    }
    for (Stage& stage : inputs) stage.Release();
    target.Release();
    context.Note(std::to_string(frames) + " frames up to " + SizeText(limit));
}

void SteadyFrames(ValidationContext& context) {
    Stage stage = context.MakeStage(kSteadySize);
    const RenderSize limit = ChurnLimit(context);
    Stage churn = context.MakeStage(limit);
    auto instance = context.Instantiate(kSteadySize, "steady frames");
    if (instance) {
        // A few sizes first, as a host does, then settle.
        for (int frame = 0; frame < 3; ++frame) {
            const RenderSize size = RandomSize(limit, context.Rng());
            const ffgl::Viewport viewport{0, 0, size.width, size.height};
            instance->Resize(viewport);
            context.Frame(*instance, churn, "size change before settling", &viewport);
        }
        instance->Resize({0, 0, kSteadySize.width, kSteadySize.height});
        for (int frame = 0; frame < 5; ++frame) context.Frame(*instance, stage, "settling frame");
        // 100 at strictness 7 and up.
        const int steadyFrames = context.Scaled(25, 50, 100);
        const GlObjectCount before = CountObjects();
        for (int frame = 0; frame < steadyFrames; ++frame) {
            context.Frame(*instance, stage, "steady frame " + std::to_string(frame + 1));
        }
        const std::string growth = GrowthText(before, CountObjects());
        if (!growth.empty()) {
            context.Fail("the last " + std::to_string(steadyFrames) + " frames at a steady " + SizeText(kSteadySize) +
                             " created GL objects: " + growth + " (steady means none)",
                         CodeText(ffgl::kProcessOpenGL) + ", steady frames");
        }
        context.Note("GL objects created in the last " + std::to_string(steadyFrames) + " frames: 0");
        context.Release(*instance, "steady frames");
    }
    stage.Release();
    churn.Release();
}

}  // namespace

Group ResizeGroup() { return Group{"resize", {{"churn", Churn}, {"steady-frames", SteadyFrames}}}; }

}  // namespace ffgl_validate
