// The frame pipeline on a real GL context, in process: frame step and bar count, the scaled
// target and its blit, the shared pool, the memory passes, steady frames and bad input, and the
// late programs its families link in the background.
#include <gtest/gtest.h>

#include <cmath>

#include "framework/fx_base.h"
#include "framework_glsl.h"
#include "pass_core/late_program.h"
#include "pass_core/shared_target_pool.h"
#include "host/gl_context.h"
#include "host/gl_object_count.h"
#include "host/gl_state_check.h"
#include "host/host_framebuffer.h"
#include "host/input_texture.h"
#include "pipeline_effects_glsl.h"
#include "sdk/gl_loader.h"
#include "sdk/gl_objects.h"

namespace {

using zelto::host::HostFramebuffer;
using zelto::host::InputTexture;
using zelto::host::PixelFormat;
using zelto::host::Rgba8Image;

// Test effects. Both mention inertia in their source, so the framework adds no displacement.
class PassThroughEffect : public zelto::FXBase {
public:
    // brokenBlit swaps the blit program's text for text that cannot compile, to drive the pipeline
    // down its path for a blit that fails to build.
    explicit PassThroughEffect(bool brokenBlit = false) : brokenBlit_(brokenBlit) {
        zelto::FrameworkOptions options;
        options.source = {zelto::test_glsl::kPassThroughEffect, zelto::test_glsl::kPassThroughEffectSize};
        options.scope = zelto::ScopeKind::kFullFrame;
        SetupFramework(options);
    }

protected:
    std::string_view PassFragmentText(std::string_view name) const override {
        // Only the blit program is replaced; every other pass keeps the framework's text.
        if (brokenBlit_ && name == zelto::BlitPass::kProgram) return "#version 410 core\nnot glsl\n";
        return FXBase::PassFragmentText(name);
    }

private:
    bool brokenBlit_;
};

class MemoryEffect : public zelto::FXBase {
public:
    // These options turn on all three memory passes: three history frames, a pre-pass at half
    // scale, and a state pass at full scale iterated three times per frame.
    MemoryEffect() {
        zelto::FrameworkOptions options;
        options.source = {zelto::test_glsl::kMemoryEffect, zelto::test_glsl::kMemoryEffectSize};
        options.scope = zelto::ScopeKind::kFullFrame;
        options.memory.historyCount = 3;
        options.memory.preEnabled = true;
        options.memory.preScale = 0.5f;
        options.memory.stateEnabled = true;
        options.memory.stateScale = 1.0f;
        options.memory.stateIterations = 3;
        SetupFramework(options);
    }
};

// Red rises across x and green down y, from 0 to 255; blue is 128 and alpha is opaque. Width and
// height must each be at least 2, since each is divided by the size minus one.
Rgba8Image SmoothPicture(std::uint32_t width, std::uint32_t height) {
    Rgba8Image picture(width, height);
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x) {
            std::uint8_t* p = picture.At(x, y);
            p[0] = static_cast<std::uint8_t>(255 * x / (width - 1));
            p[1] = static_cast<std::uint8_t>(255 * y / (height - 1));
            p[2] = 128;
            p[3] = 255;
        }
    return picture;
}

class PipelineGL : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // The shared context is created first, then the GL functions are loaded, once for every
        // test in the suite.
        zelto::host::GlContext::Shared();
        ASSERT_TRUE(ffglex::EnsureGlLoaded());
    }

    // One host frame: time and beat, the target bound with the viewport, then the frame.
    static ffgl::Value Frame(zelto::FXBase& effect, InputTexture& input, const HostFramebuffer& target,
                             const ffgl::Viewport& viewport, double hostTime, float barPhase = 0.f) {
        effect.SetTime(hostTime);
        // The tempo is fixed at 120; only the bar phase varies between frames.
        effect.SetBeatInfo(120.f, barPhase);
        target.Bind(viewport);
        ffgl::TextureInfo* inputs[1] = {input.Info()};
        const ffgl::ProcessFrame frame{1, inputs, target.Framebuffer()};
        // The check is taken just before ProcessOpenGL and read just after it. Any violation it
        // reports across the call fails the test, with the list joined into the message.
        const zelto::host::GlStateCheck check;
        const ffgl::Value answer = effect.ProcessOpenGL(frame);
        const auto violations = check.Violations();
        EXPECT_TRUE(violations.empty()) << zelto::host::JoinViolations(violations);
        return answer;
    }

    static void SetOption(zelto::FXBase& effect, const char* name, float value) {
        // ASSERT inside a helper leaves only the helper, so a refused option shows as a failure
        // but the test goes on.
        ASSERT_TRUE(effect.FindParam(name)->SetValue(value));
    }
};

TEST_F(PipelineGL, FrameStepAndBarCount) {
    PassThroughEffect effect;
    ASSERT_EQ(effect.InitGL({0, 0, 32, 18}), ffgl::kSuccess);
    InputTexture input = InputTexture::Create(SmoothPicture(32, 18));
    HostFramebuffer target = HostFramebuffer::Create(32, 18);
    const ffgl::Viewport viewport{0, 0, 32, 18};
    // Worked trace. The step is 1/60 on the first frame and whenever time stands still or runs
    // back. Otherwise it is clamped to 1/240 below and 1/15 above, and kept as is in between. A
    // bar starts when the phase drops by 0.8 or 0.6, but not by 0.4.
    struct Step {
        double hostTime;
        float barPhase;
        float frameStep;
        float barCount;
        const char* why;
    } steps[] = {
        {10.000, 0.9f, 1.f / 60, 0, "first frame: no previous update"},
        {10.002, 0.1f, 1.f / 240, 1, "2 ms is below 1/240; the phase drop of 0.8 starts a bar"},
        {10.5, 0.6f, 1.f / 15, 1, "500 ms is above 1/15"},
        {10.52, 0.2f, 0.02f, 1, "20 ms as it is; a drop of 0.4 is no new bar"},
        {10.52, 0.7f, 1.f / 60, 1, "host time standing still"},
        {10.0, 0.1f, 1.f / 60, 2, "host time going backwards; a drop of 0.6 is a new bar"},
    };
    for (const Step& s : steps) {
        ASSERT_EQ(Frame(effect, input, target, viewport, s.hostTime, s.barPhase), ffgl::kSuccess);
        EXPECT_NEAR(effect.Pipeline().LastFrameState().frame.frameStepSeconds, s.frameStep, 1e-6) << s.why;
        EXPECT_EQ(effect.Pipeline().BarCount(), s.barCount) << s.why;
        // The beat clock is the bar count plus that frame's phase, e.g. 2 + 0.1 = 2.1 on the last
        // step.
        EXPECT_NEAR(effect.Pipeline().LastFrameState().frame.beatClock, s.barCount + s.barPhase, 1e-6) << s.why;
    }
    effect.DeInitGL();
    input.Release();
    target.Release();
}

TEST_F(PipelineGL, FieldsFollowTheDeclaredViewportAndReallocateOnResize) {
    PassThroughEffect effect;
    ASSERT_EQ(effect.InitGL({0, 0, 64, 36}), ffgl::kSuccess);
    InputTexture input = InputTexture::Create(SmoothPicture(64, 36));
    HostFramebuffer target = HostFramebuffer::Create(64, 64);
    struct Case {
        ffgl::Viewport declared;
        int fieldHeight;
    } cases[] = {{{0, 0, 1920, 1080}, 270}, {{0, 0, 1024, 768}, 360}, {{0, 0, 1000, 1000}, 480}, {{0, 0, 1080, 1920}, 853}};
    double time = 1.0;
    for (const Case& c : cases) {
        // Resize sets the declared viewport while the frame draws into 64 x 36; the field follows
        // the declared size.
        effect.Resize(c.declared);
        ASSERT_EQ(Frame(effect, input, target, {0, 0, 64, 36}, time += 0.1), ffgl::kSuccess);
        EXPECT_EQ(effect.Pipeline().Passes().mask.Field().Width(), 480);
        EXPECT_EQ(effect.Pipeline().Passes().mask.Field().Height(), c.fieldHeight);
        EXPECT_EQ(effect.Pipeline().LastFrameState().frame.frameStepSeconds, 1.f / 60) << "a new allocation restarts the physics clock";
    }
    effect.DeInitGL();
    input.Release();
    target.Release();
}

TEST_F(PipelineGL, HalfScaleRendersSmallAndBlitsToTheViewport) {
    PassThroughEffect effect;
    ASSERT_EQ(effect.InitGL({0, 0, 64, 48}), ffgl::kSuccess);
    const Rgba8Image picture = SmoothPicture(64, 48);
    InputTexture input = InputTexture::Create(picture);
    HostFramebuffer target = HostFramebuffer::Create(80, 60);
    // The magenta clear marks pixels the effect must leave untouched.
    target.Clear(1.f, 0.f, 1.f, 1.f);
    // Render_Scale 3 gives half size, so 64 x 48 renders at 32 x 24.
    SetOption(effect, "Render_Scale", 3.f);
    const ffgl::Viewport viewport{8, 6, 64, 48};  // an offset host viewport
    ASSERT_EQ(Frame(effect, input, target, viewport, 1.0), ffgl::kSuccess);
    EXPECT_EQ(effect.Pipeline().Passes().blit.ScaledWidth(), 32);
    EXPECT_EQ(effect.Pipeline().Passes().blit.ScaledHeight(), 24);
    // One instance holds its pooled scaled target once.
    EXPECT_EQ(zelto::SharedTargetPool::ReferenceCount(effect.Pipeline().Passes().blit.ScaledTargetHandle()), 1);
    const Rgba8Image output = target.ReadRgba8();
    // The upscaled smooth gradient stays within a couple of steps of the input.
    for (auto [x, y] : {std::pair{10, 10}, {40, 30}, {60, 44}, {32, 5}})
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(output.At(x + 8, y + 6)[c], picture.At(x, y)[c], 6) << x << "," << y << " channel " << c;
    EXPECT_EQ(output.At(2, 2)[0], 255) << "outside the viewport nothing is drawn";
    EXPECT_EQ(output.At(2, 2)[1], 0);

    // A 20 x 20 viewport at 50% renders at the 16 x 16 minimum.
    HostFramebuffer small = HostFramebuffer::Create(20, 20);
    ASSERT_EQ(Frame(effect, input, small, {0, 0, 20, 20}, 1.1), ffgl::kSuccess);
    // At half size, 20 x 20 would be 10 x 10, which is raised to 16 x 16.
    EXPECT_EQ(effect.Pipeline().Passes().blit.ScaledWidth(), 16);
    EXPECT_EQ(effect.Pipeline().Passes().blit.ScaledHeight(), 16);
    effect.DeInitGL();
    // DeInitGL gives the pooled target back and clears the handle.
    EXPECT_EQ(effect.Pipeline().Passes().blit.ScaledTargetHandle(), nullptr);
    input.Release();
    target.Release();
    small.Release();
}

TEST_F(PipelineGL, TwoInstancesAtOneSizeShareOnePoolTarget) {
    // Entries are counted against what the pool already held, since other tests in the process use
    // the same pool.
    const std::size_t entriesBefore = zelto::SharedTargetPool::EntryCount();
    PassThroughEffect first, second;
    ASSERT_EQ(first.InitGL({0, 0, 64, 48}), ffgl::kSuccess);
    ASSERT_EQ(second.InitGL({0, 0, 64, 48}), ffgl::kSuccess);
    InputTexture input = InputTexture::Create(SmoothPicture(64, 48));
    HostFramebuffer target = HostFramebuffer::Create(64, 48);
    for (zelto::FXBase* effect : {static_cast<zelto::FXBase*>(&first), static_cast<zelto::FXBase*>(&second)}) {
        SetOption(*effect, "Render_Scale", 2.f);
        ASSERT_EQ(Frame(*effect, input, target, {0, 0, 64, 48}, 1.0), ffgl::kSuccess);
    }
    // Both instances have the same scaled size, so they hold one pool entry that is counted twice.
    EXPECT_EQ(first.Pipeline().Passes().blit.ScaledTargetHandle(), second.Pipeline().Passes().blit.ScaledTargetHandle());
    EXPECT_EQ(zelto::SharedTargetPool::ReferenceCount(first.Pipeline().Passes().blit.ScaledTargetHandle()), 2);
    EXPECT_EQ(zelto::SharedTargetPool::EntryCount(), entriesBefore + 1);

    // A size change moves one instance to a new entry; the old one keeps its other holder.
    SetOption(second, "Render_Scale", 3.f);
    ASSERT_EQ(Frame(second, input, target, {0, 0, 64, 48}, 1.1), ffgl::kSuccess);
    EXPECT_NE(first.Pipeline().Passes().blit.ScaledTargetHandle(), second.Pipeline().Passes().blit.ScaledTargetHandle());
    EXPECT_EQ(zelto::SharedTargetPool::ReferenceCount(first.Pipeline().Passes().blit.ScaledTargetHandle()), 1);
    EXPECT_EQ(zelto::SharedTargetPool::EntryCount(), entriesBefore + 2);

    first.DeInitGL();
    // An entry goes away when its last holder releases it.
    EXPECT_EQ(zelto::SharedTargetPool::EntryCount(), entriesBefore + 1);
    second.DeInitGL();
    EXPECT_EQ(zelto::SharedTargetPool::EntryCount(), entriesBefore);

    // GL refusing a size fails cleanly and leaves nothing behind.
    zelto::SharedTargetPool::Handle handle = nullptr;
    // Acquire returns false, leaves handle null and adds no entry.
    EXPECT_FALSE(zelto::SharedTargetPool::Acquire(handle, 1 << 20, 16));
    EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(zelto::SharedTargetPool::EntryCount(), entriesBefore);
    input.Release();
    target.Release();
}

TEST_F(PipelineGL, ABlitThatFailsToBuildRendersAtFullSize) {
    PassThroughEffect effect(/*brokenBlit=*/true);
    ASSERT_EQ(effect.InitGL({0, 0, 64, 48}), ffgl::kSuccess);
    const Rgba8Image picture = SmoothPicture(64, 48);
    InputTexture input = InputTexture::Create(picture);
    HostFramebuffer target = HostFramebuffer::Create(64, 48);
    SetOption(effect, "Render_Scale", 3.f);
    // Stdout is captured because the failed shader prints its compile log there.
    testing::internal::CaptureStdout();
    ASSERT_EQ(Frame(effect, input, target, {0, 0, 64, 48}, 1.0), ffgl::kSuccess);
    ASSERT_EQ(Frame(effect, input, target, {0, 0, 64, 48}, 1.1), ffgl::kSuccess);
    const std::string log = testing::internal::GetCapturedStdout();
    // Searching from position 1 skips a message at the very start of the log, so any further
    // occurrence would mean a second build.
    EXPECT_EQ(log.find("Fragment Shader error: ", 1), std::string::npos) << "built once, not retried";
    EXPECT_TRUE(effect.Pipeline().Passes().blit.BlitFailed());
    // With the blit failed, no scaled size is kept and the effect renders at the full 64 x 48. So
    // the output matches the input within 1, despite Render_Scale 3.
    EXPECT_EQ(effect.Pipeline().Passes().blit.ScaledWidth(), 0);
    const Rgba8Image output = target.ReadRgba8();
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(output.At(40, 30)[c], picture.At(40, 30)[c], 1);
    effect.DeInitGL();
    EXPECT_FALSE(effect.Pipeline().Passes().blit.BlitFailed()) << "release clears the mark";
    input.Release();
    target.Release();
}

TEST_F(PipelineGL, SteadyFramesCreateNoGlObjectsAndReleaseLeavesNone) {
    // Three counts are taken: before anything, after the host's input and target exist, and after
    // the effect is gone. The effect sits in its own scope, so its destructor has run before the
    // second comparison.
    const auto baseline = zelto::host::CountGlObjects();
    InputTexture input = InputTexture::Create(SmoothPicture(64, 48));
    HostFramebuffer target = HostFramebuffer::Create(64, 48);
    const auto withHostObjects = zelto::host::CountGlObjects();
    {
        MemoryEffect effect;
        ASSERT_EQ(effect.InitGL({0, 0, 64, 48}), ffgl::kSuccess);
        for (float scale : {1.f, 3.f}) {
            SetOption(effect, "Render_Scale", scale);
            double time = 1.0;
            // Three frames at each scale absorb any allocation caused by the option change; only
            // the twelve frames after them must create nothing.
            for (int i = 0; i < 3; ++i) ASSERT_EQ(Frame(effect, input, target, {0, 0, 64, 48}, time += 1.0 / 60), ffgl::kSuccess);
            const std::uint64_t created = ffglex::gl::ObjectsCreated();
            for (int i = 0; i < 12; ++i) ASSERT_EQ(Frame(effect, input, target, {0, 0, 64, 48}, time += 1.0 / 60), ffgl::kSuccess);
            EXPECT_EQ(ffglex::gl::ObjectsCreated(), created) << "render scale option " << scale;
        }
        effect.DeInitGL();
    }
    EXPECT_EQ(zelto::host::CountGlObjects(), withHostObjects) << zelto::host::CountGlObjects().ToString();
    input.Release();
    target.Release();
    EXPECT_EQ(zelto::host::CountGlObjects(), baseline);
}

TEST_F(PipelineGL, MemoryPassesHistoryPrePassAndState) {
    MemoryEffect effect;
    ASSERT_EQ(effect.InitGL({0, 0, 64, 48}), ffgl::kSuccess);
    InputTexture input = InputTexture::Create(SmoothPicture(64, 48));
    // A float target lets the test read the effect's encoded values back exactly.
    HostFramebuffer target = HostFramebuffer::Create(64, 48, PixelFormat::kRgba32F);
    const ffgl::Viewport viewport{0, 0, 64, 48};
    // A reference into the pipeline, read again after every frame and after DeInitGL.
    const auto& history = effect.Pipeline().Passes().history.HistoryFrames();
    struct Step {
        double hostTime;
        float counter;            // state red after the frame: three passes per frame
        float stepTimesSixty;     // stateDt * 60
        double captures[3];       // capture time of each history slot
        int writeIndex;
        const char* why;
    } steps[] = {
        {10.0, 3, 1, {10.0, 10.0, 10.0}, 0, "first frame: state cleared, history filled"},
        {10.0 + 1.0 / 60, 6, 1, {10.0, 10.0, 10.0}, 0, "a sixtieth later: no capture yet"},
        {10.125, 9, 4, {10.125, 10.0, 10.0}, 1, "0.125 s after the last capture: slot 0; the step is capped at 1/15"},
        {10.125 + 1.0 / 30, 12, 2, {10.125, 10.0, 10.0}, 1, "a thirtieth later: stateDt 1/30, no capture"},
        {11.4, 3, 1, {10.125, 11.4, 10.0}, 2, "a pause of 1.24 s clears the state; history captures slot 1"},
        {13.0, 3, 1, {13.0, 13.0, 13.0}, 0, "more than 1.5 s: history refilled, state cleared"},
        {12.0, 3, 1, {12.0, 12.0, 12.0}, 0, "backwards: both start again"},
    };
    for (const Step& s : steps) {
        ASSERT_EQ(Frame(effect, input, target, viewport, s.hostTime), ffgl::kSuccess);
        const auto output = target.ReadRgbaFloat();
        // Every value is read at pixel (20, 20), inside the picture.
        const float* p = output.At(20, 20);
        // The effect scales its values by powers of two into 0..1 (see memory_effect.glsl).
        EXPECT_FLOAT_EQ(p[0] * 16.f, s.counter) << s.why;
        EXPECT_FLOAT_EQ(p[1] * 4.f, 2.f) << "the last of three state iterations: " << s.why;
        EXPECT_NEAR(p[2] * 8.f, 0.25f + s.stepTimesSixty, 1e-3) << "pre-pass plus stateDt: " << s.why;
        // Alpha carries the history count of 3, offset by 0.5 and divided by 8.
        EXPECT_FLOAT_EQ((p[3] - 0.5f) * 8.f, 3.f) << "echoCount";
        for (int slot = 0; slot < 3; ++slot) EXPECT_DOUBLE_EQ(history.captureTimes[slot], s.captures[slot]) << s.why;
        EXPECT_EQ(history.writeIndex, s.writeIndex) << s.why;
    }
    // History frames are half the 64 x 48 internal size.
    EXPECT_EQ(history.width, 32);
    EXPECT_EQ(history.height, 24);
    EXPECT_EQ(effect.Pipeline().Passes().pre.PrePassTarget().width, 64) << "ih <= 720: the whole internal height";
    EXPECT_EQ(effect.Pipeline().Passes().pre.PrePassTarget().height, 48);
    EXPECT_EQ(effect.Pipeline().Passes().state.StateTargets().width, 64);
    effect.DeInitGL();
    // DeInitGL resets both clocks to -1.
    EXPECT_EQ(history.lastCapture, -1.0);
    EXPECT_EQ(effect.Pipeline().Passes().state.StateTargets().clock, -1.0);
    input.Release();
    target.Release();
}

TEST_F(PipelineGL, OddSizesAndChangingViewportsStayWellBehaved) {
    PassThroughEffect effect;
    ASSERT_EQ(effect.InitGL({0, 0, 64, 48}), ffgl::kSuccess);
    HostFramebuffer target = HostFramebuffer::Create(96, 96);
    InputTexture large = InputTexture::Create(SmoothPicture(128, 96));  // larger than the viewport
    InputTexture small = InputTexture::Create(SmoothPicture(8, 6));     // smaller
    InputTexture::Layout padded;
    padded.hardwareWidth = 64;
    padded.hardwareHeight = 64;
    // The padded input holds a 30 x 20 picture in a 64 x 64 hardware texture.
    InputTexture inside = InputTexture::Create(SmoothPicture(30, 20), padded);
    // The viewports run from a single pixel, through an offset odd size, up to 16384 square. Each
    // is set with Resize before its frame.
    const ffgl::Viewport viewports[] = {{0, 0, 64, 48}, {0, 0, 1, 1}, {5, 7, 33, 77}, {0, 0, 96, 96}, {0, 0, 16384, 16384}};
    double time = 1.0;
    for (InputTexture* input : {&large, &small, &inside}) {
        for (const ffgl::Viewport& viewport : viewports) {
            effect.Resize(viewport);
            // Every input meets every viewport, and each frame must succeed with no GL state
            // violation.
            EXPECT_EQ(Frame(effect, *input, target, viewport, time += 0.02), ffgl::kSuccess)
                << viewport.width << "x" << viewport.height;
        }
    }
    // 2880 x 2880 is 8,294,400 pixels, exactly 3840 x 2160.
    EXPECT_EQ(effect.Pipeline().LastFrameState().frame.internalWidth, 2880) << "Auto holds 16384 x 16384 at about 3840 x 2160 pixels";
    effect.DeInitGL();
    large.Release();
    small.Release();
    inside.Release();
    target.Release();
}

// The one type behind every program linked ahead of its first use (the blit, the stabilisation
// and reveal, debris, the main variants): its states, and a failure remembered until the release.
TEST_F(PipelineGL, LateProgramStartsOnceAndRemembersAFailureUntilTheRelease) {
    using State = zelto::LateProgram::State;
    const std::string_view copy(zelto::glsl::kCopy, zelto::glsl::kCopySize);
    const std::string_view broken = "#version 410 core\nnot glsl\n";
    int builds = 0;
    // building returns a build function that counts its calls and compiles the given fragment in
    // the background with the field vertex shader.
    auto building = [&builds](std::string_view fragment) {
        return [&builds, fragment](ffglex::Shader& shader) {
            ++builds;
            return shader.CompileInBackground(zelto::FieldVertexText(), fragment);
        };
    };
    zelto::LateProgram program;
    // Before Start, nothing is built.
    EXPECT_EQ(program.Poll(), State::kNotStarted);
    ASSERT_TRUE(program.Start(building(copy)));
    // Right after Start the build may still be running, so only failure is ruled out.
    EXPECT_NE(program.Poll(), State::kFailed);
    EXPECT_EQ(program.Wait(), State::kReady);
    // A second Start on a started program returns true without building again.
    EXPECT_TRUE(program.Start(building(copy)));
    EXPECT_EQ(builds, 1) << "a program started is not built again";

    program.Release();
    // Release puts the program back to not started.
    EXPECT_EQ(program.Poll(), State::kNotStarted);
    testing::internal::CaptureStdout();
    program.Start(building(broken));
    EXPECT_EQ(program.Wait(), State::kFailed);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("Shader error: "), std::string::npos) << "the shader object logged it";
    // After a failure, Start returns false and builds nothing, and no program is held.
    EXPECT_FALSE(program.Start(building(copy)));
    EXPECT_EQ(program.Poll(), State::kFailed);
    EXPECT_FALSE(program.Holds());
    EXPECT_EQ(builds, 2) << "a failure is remembered";

    program.Release();
    EXPECT_FALSE(program.Failed()) << "until the release";
    ASSERT_TRUE(program.Start(building(copy)));
    EXPECT_EQ(program.Wait(), State::kReady);
    // Fail marks a ready program failed without a build, so the count stays at 3.
    program.Fail();
    EXPECT_EQ(program.Poll(), State::kFailed);
    EXPECT_EQ(builds, 3);
    program.Release();
}

}  // namespace
