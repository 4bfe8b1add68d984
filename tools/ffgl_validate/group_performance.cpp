// Performance, reported and never failed: the first frame's time (shader compilation and JIT),
// the median frame time at each size, and GL objects and programs created per steady frame
// (a warning when there are any). Times are taken on the CPU after glFinish.
#include <GL/glew.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "tools/ffgl_validate/groups.h"
#include "tools/ffgl_validate/validation_context.h"

namespace ffgl_validate {
namespace {

using zelto::host::GlObjectCount;
using zelto::host::PluginInstance;

double TimedFrame(ValidationContext& context, PluginInstance& instance, Stage& stage, const std::string& what) {
    glFinish();
    const auto start = std::chrono::steady_clock::now();
    context.Frame(instance, stage, what);
    glFinish();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void FirstFrame(ValidationContext& context) {
    const RenderSize size = context.Settings().size;
    Stage stage = context.MakeStage(size);
    auto instance = context.Instantiate(size, "first frame");
    if (instance) {
        const double first = TimedFrame(context, *instance, stage, "first frame");
        const double second = TimedFrame(context, *instance, stage, "second frame");
        context.Note("first frame " + Milliseconds(first) + ", second " + Milliseconds(second) + " at " + SizeText(size));
        context.Release(*instance, "first frame");
    }
    stage.Release();
}

// One instance for every size, resized in between as a host does, so programs are compiled
// once; the first frame at each size (target allocation) is left out of the median, except at
// 3840x2160 below strictness 8, where one frame takes seconds on a software rasteriser.
void FrameTimes(ValidationContext& context) {
    std::vector<RenderSize> sizes = {context.Settings().size};
    for (const RenderSize size : {RenderSize{1280, 720}, RenderSize{3840, 2160}}) {
        const bool known = size.width == sizes[0].width && size.height == sizes[0].height;
        if (!known && context.Settings().Allows(size)) sizes.push_back(size);
    }
    Stage stage = context.MakeStage(sizes[0]);
    auto instance = context.Instantiate(sizes[0], "frame times");
    if (!instance) return stage.Release();
    for (const RenderSize size : sizes) {
        const bool huge = std::uint64_t{size.width} * size.height > 4000000;
        const int frames = huge ? context.Scaled(1, 1, 3) : context.Scaled(1, 2, 8);
        if (size.width != stage.size.width || size.height != stage.size.height) {
            stage.Release();
            stage = context.MakeStage(size);
            instance->Resize({0, 0, size.width, size.height});
        }
        if (!huge || context.Settings().strictness >= 8) context.Frame(*instance, stage, SizeText(size) + " warm-up frame");
        std::vector<double> times;
        for (int frame = 0; frame < frames; ++frame) {
            times.push_back(TimedFrame(context, *instance, stage, SizeText(size) + " frame " + std::to_string(frame + 1)));
        }
        std::sort(times.begin(), times.end());
        context.Note(SizeText(size) + " median " + Milliseconds(times[times.size() / 2]) + " (" + std::to_string(frames) +
                     " frames)");
    }
    context.Release(*instance, "frame times");
    stage.Release();
}

void SteadyFrameObjects(ValidationContext& context) {
    const RenderSize size = context.Settings().size;
    const int frames = context.Scaled(3, 5, 20);
    Stage stage = context.MakeStage(size);
    auto instance = context.Instantiate(size, "steady frame objects");
    if (instance) {
        for (int frame = 0; frame < 3; ++frame) context.Frame(*instance, stage, "warm-up frame");
        const GlObjectCount before = CountObjects();
        for (int frame = 0; frame < frames; ++frame) context.Frame(*instance, stage, "steady frame " + std::to_string(frame + 1));
        const GlObjectCount after = CountObjects();
        const std::string growth = GrowthText(before, after);
        if (!growth.empty()) {
            context.Warn("GL objects created in " + std::to_string(frames) + " steady frames: " + growth,
                         CodeText(ffgl::kProcessOpenGL) + ", steady frames at " + SizeText(size));
        }
        char perFrame[96];
        std::snprintf(perFrame, sizeof perFrame, "per steady frame: %.2f GL objects, %.2f programs",
                      std::max(0, TotalObjects(after) - TotalObjects(before)) / static_cast<double>(frames),
                      std::max(0, after.programs - before.programs) / static_cast<double>(frames));
        context.Note(perFrame);
        context.Release(*instance, "steady frame objects");
    }
    stage.Release();
}

}  // namespace

Group PerformanceGroup() {
    return Group{"performance",
                 {{"first-frame", FirstFrame}, {"frame-times", FrameTimes}, {"steady-frame-objects", SteadyFrameObjects}}};
}

}  // namespace ffgl_validate
