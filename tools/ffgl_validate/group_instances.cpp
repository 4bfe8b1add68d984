// Instances: instantiate and release cycles; several instances alive at once on one context,
// each at a size of its own, frames interleaved between them and one resized meanwhile,
// released in creation, reverse and shuffled order; an instance on a second GL context. The
// GL state is checked after every call, and after each test the live GL objects (probed with
// glIs*) are back at their baseline. Reports how long the first and second instantiations take.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <numeric>

#include "host/gl_context.h"
#include "tools/ffgl_validate/groups.h"
#include "tools/ffgl_validate/validation_context.h"

namespace ffgl_validate {
namespace {

using zelto::host::GlContext;
using zelto::host::GlObjectCount;
using zelto::host::PluginInstance;

constexpr RenderSize kSize{96, 54};

void ExpectBaseline(ValidationContext& context, const GlObjectCount& baseline, const std::string& after) {
    const std::string growth = GrowthText(baseline, CountObjects());
    if (!growth.empty()) {
        context.Fail("GL objects left behind after " + after + ": " + growth, CodeText(ffgl::kDeinstantiateGL));
    }
}

void Cycles(ValidationContext& context) {
    Stage stage = context.MakeStage(kSize);
    const GlObjectCount baseline = CountObjects();
    const int cycles = context.Scaled(2, 5, 12);
    double instantiateSeconds[2] = {0.0, 0.0};
    for (int cycle = 0; cycle < cycles; ++cycle) {
        const std::string detail = "cycle " + std::to_string(cycle + 1);
        const auto start = std::chrono::steady_clock::now();
        auto instance = context.Instantiate(kSize, detail);
        if (cycle < 2) instantiateSeconds[cycle] = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!instance) break;
        context.Frame(*instance, stage, detail);
        context.Release(*instance, detail);
    }
    ExpectBaseline(context, baseline, std::to_string(cycles) + " instantiate and release cycles");
    stage.Release();
    context.Note(std::to_string(cycles) + " cycles; instantiation took " + Milliseconds(instantiateSeconds[0]) +
                 " the first time, " + Milliseconds(instantiateSeconds[1]) + " the second");
}

// Sizes of instances alive together, as a host's layers and outputs differ; small, and no
// further from 16:9 than 4:3, as a plugin's own passes may cost more the taller the picture.
constexpr RenderSize kTogetherSizes[] = {{96, 54}, {128, 72}, {80, 60}, {112, 63}, {64, 36}, {144, 81}};
constexpr std::size_t kTogetherSizeCount = sizeof kTogetherSizes / sizeof kTogetherSizes[0];

// Makes `count` instances, each at a size of its own and fed at that size, renders two frames
// with each in turn, resizes the first to the size of the second and renders a third frame with
// each, then releases them in `order` (indices into the creation order). Every frame goes into
// a float framebuffer and must be finite.
void AliveTogether(ValidationContext& context, int count, const std::vector<int>& order, const std::string& orderText) {
    std::vector<Stage> stages;
    for (int i = 0; i < count; ++i) {
        stages.push_back(context.MakeStage(kTogetherSizes[static_cast<std::size_t>(i) % kTogetherSizeCount],
                                           zelto::host::PixelFormat::kRgba32F));
    }
    const GlObjectCount baseline = CountObjects();
    std::vector<PluginInstance> instances;
    for (int i = 0; i < count; ++i) {
        const RenderSize size = stages[static_cast<std::size_t>(i)].size;
        auto instance = context.Instantiate(size, "instance " + std::to_string(i + 1) + " of " + std::to_string(count) +
                                                      " at " + SizeText(size));
        if (!instance) break;
        instances.push_back(std::move(*instance));
    }
    for (int frame = 0; frame < 3; ++frame) {
        if (frame == 2 && instances.size() > 1) {
            // A host resizes one layer while the others go on at theirs: the first instance now
            // draws at the second one's size, fed at that size.
            const RenderSize size = stages[1].size;
            if (instances[0].Resize({0, 0, size.width, size.height}) != ffgl::kSuccess) {
                context.Fail("resize answered failure", CodeText(ffgl::kResize) + ", instance 1 to " + SizeText(size));
            }
            context.CheckState("resizing instance 1 to " + SizeText(size));
            stages[0].Release();
            stages[0] = context.MakeStage(size, zelto::host::PixelFormat::kRgba32F);
        }
        for (std::size_t i = 0; i < instances.size(); ++i) {
            Stage& stage = stages[i];
            const std::string what = "instance " + std::to_string(i + 1) + " at " + SizeText(stage.size) + ", frame " +
                                     std::to_string(frame + 1);
            context.Frame(instances[i], stage, what);
            if (const auto bad = NonFiniteValues(stage.target.ReadRgbaFloat())) {
                context.Fail("the output holds " + *bad, CodeText(ffgl::kProcessOpenGL) + ", " + what);
            }
        }
    }
    for (const int index : order) {
        if (static_cast<std::size_t>(index) < instances.size()) {
            context.Release(instances[static_cast<std::size_t>(index)],
                            "releasing instance " + std::to_string(index + 1) + " (" + orderText + ")");
        }
    }
    ExpectBaseline(context, baseline, "releasing " + std::to_string(count) + " instances " + orderText);
    for (Stage& stage : stages) stage.Release();
    context.Note(std::to_string(count) + " instances at different sizes, released " + orderText);
}

void SeveralAlive(ValidationContext& context) {
    const int count = context.Scaled(2, 2, 6);
    std::vector<int> order(static_cast<std::size_t>(count));
    std::iota(order.begin(), order.end(), 0);
    AliveTogether(context, count, order, "in creation order");
}

void ReleaseOrder(ValidationContext& context) {
    const int count = context.Scaled(2, 2, 6);
    std::vector<int> order(static_cast<std::size_t>(count));
    std::iota(order.rbegin(), order.rend(), 0);
    AliveTogether(context, count, order, "in reverse order");
    std::iota(order.begin(), order.end(), 0);
    std::shuffle(order.begin(), order.end(), context.Rng());
    AliveTogether(context, count, order, "in shuffled order");
}

void SecondContext(ValidationContext& context) {
    GlContext& first = GlContext::Shared();
    Stage stage = context.MakeStage(kSize);
    auto resident = context.Instantiate(kSize, "on the first context");
    if (!resident) return;
    context.Frame(*resident, stage, "first context");
    // Never destroyed, like the shared context: under EGL both share one display, which
    // tearing this one down would terminate.
    GlContext* second = GlContext::Create().release();
    {
        Stage secondStage = context.MakeStage(kSize);
        const GlObjectCount baseline = CountObjects();
        auto visitor = context.Instantiate(kSize, "on a second context");
        if (visitor) {
            context.Frame(*visitor, secondStage, "second context frame 1");
            context.Frame(*visitor, secondStage, "second context frame 2");
            context.Release(*visitor, "on the second context");
        }
        ExpectBaseline(context, baseline, "an instance on a second context");
        secondStage.Release();
    }
    (void)second;
    first.MakeCurrent();
    context.Frame(*resident, stage, "first context, after the second context's instance");
    context.Release(*resident, "on the first context");
    stage.Release();
}

}  // namespace

Group InstancesGroup() {
    return Group{"instances",
                 {{"cycles", Cycles},
                  {"several-alive", SeveralAlive},
                  {"release-order", ReleaseOrder},
                  {"second-context", SecondContext}}};
}

}  // namespace ffgl_validate
