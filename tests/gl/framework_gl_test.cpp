// FXBase in process on a real GL context: the programs it builds and shares, and what a
// failing build leaves behind.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "effects/korvo/tavo_korvo.h"
#include "host/gl_context.h"
#include "host/gl_object_count.h"
#include "host/host_framebuffer.h"
#include "host/input_texture.h"
#include "sdk/gl_loader.h"
#include "sdk/plugin_dispatch.h"
#include "pass_core/pass_program.h"
#include "framework_glsl.h"
#include "sdk/gl_scopes.h"
#include "sdk/program_registry.h"
#include "sdk/render_target.h"
#include "sdk/shader.h"

namespace {

// One viewport for every test in the suite, so instances built in different tests ask the registry
// for programs at the same size.
const ffgl::Viewport kViewport{0, 0, 64, 48};

class FrameworkGL : public testing::Test {
protected:
    // Runs once before the suite: the shared context is made first, then the GL loader, which
    // needs a current context.
    static void SetUpTestSuite() {
        zelto::host::GlContext::Shared();
        ASSERT_TRUE(ffglex::EnsureGlLoaded());
    }
};

TEST_F(FrameworkGL, KorvoBuildsSevenPassProgramsAndASecondInstanceSharesThem) {
    // The registry is process-wide and other tests may leave entries in it, so every check here is
    // a difference from this starting count.
    const std::size_t entriesBefore = ffglex::ProgramRegistry::EntryCount();
    TAVO_Korvo first;
    ASSERT_EQ(first.InitGL(kViewport), ffgl::kSuccess);
    EXPECT_EQ(first.Pipeline().ProgramsHeld(), 7);
    EXPECT_EQ(ffglex::ProgramRegistry::EntryCount(), entriesBefore + 8) << "seven passes and the main program";

    TAVO_Korvo second;
    ASSERT_EQ(second.InitGL(kViewport), ffgl::kSuccess);
    // The second instance asks for the same sources, so it joins the existing entries and nothing
    // is compiled again.
    EXPECT_EQ(ffglex::ProgramRegistry::EntryCount(), entriesBefore + 8) << "nothing compiled again";

    // Releasing the first instance drops only its own holds; the registry entries remain while the
    // second still refers to them.
    first.DeInitGL();
    EXPECT_EQ(first.Pipeline().ProgramsHeld(), 0);
    EXPECT_EQ(ffglex::ProgramRegistry::EntryCount(), entriesBefore + 8) << "the second still holds them";
    second.DeInitGL();
    EXPECT_EQ(ffglex::ProgramRegistry::EntryCount(), entriesBefore);
    // A second DeInitGL on an already released instance must be harmless.
    second.DeInitGL();  // a second release finds nothing to delete
}

// Korvo with one of its pass shaders replaced by text that does not compile.
class BrokenPass : public TAVO_Korvo {
public:
    explicit BrokenPass(std::string_view broken) : broken_(broken) {}
    int Releases() const { return releases_; }

protected:
    // Only the named pass gets the broken text, so initialisation fails exactly when that pass is
    // built, after any passes built before it.
    std::string_view PassFragmentText(std::string_view name) const override {
        if (name == broken_) return "#version 410 core\nthis is not glsl\n";
        return TAVO_Korvo::PassFragmentText(name);
    }

private:
    // A view of the caller's text, so that text must outlive this object.
    std::string_view broken_;
    int releases_ = 0;
};

TEST_F(FrameworkGL, AFailingPassProgramFailsInitialisationAndLeavesNothing) {
    const auto before = zelto::host::CountGlObjects();
    const std::size_t entriesBefore = ffglex::ProgramRegistry::EntryCount();
    // Two different passes are broken in turn, and each failed initialisation must roll back just
    // as completely.
    for (std::string_view broken : {zelto::MaskFieldPass::kMaskProgram, zelto::BodyPhysicsPass::kInertiaProgram}) {
        BrokenPass effect(broken);
        // The compile error is printed to stdout, so it is captured to check its wording.
        testing::internal::CaptureStdout();
        EXPECT_EQ(effect.InitGL(kViewport), ffgl::kFailure);
        const std::string log = testing::internal::GetCapturedStdout();
        // rfind with start position 0 returns 0 only when the log begins with the prefix.
        EXPECT_EQ(log.rfind("Fragment Shader error: ", 0), 0u) << log;
        EXPECT_EQ(effect.Pipeline().ProgramsHeld(), 0);
        EXPECT_EQ(ffglex::ProgramRegistry::EntryCount(), entriesBefore);
        // Compared with the count taken before the loop, so a leak in either iteration fails here;
        // ToString names the kinds of objects that differ.
        EXPECT_EQ(zelto::host::CountGlObjects(), before) << zelto::host::CountGlObjects().ToString();
    }
}

// An effect whose own source does not compile.
class BrokenEffect : public zelto::FXBase {
public:
    // SetupFramework runs in the constructor with a source that uses an undefined name, so the
    // failure shows up only when the host instantiates the effect on GL.
    BrokenEffect() {
        zelto::FrameworkOptions options;
        options.source = "void main() { fragColor = undefinedThing; }";
        options.make3D = true;
        SetupFramework(options);
    }
};

TEST_F(FrameworkGL, ABrokenEffectSourceFailsInstantiationWithOneMessage) {
    const auto before = zelto::host::CountGlObjects();
    ffglex::PluginDescription description{};
    description.info = {2, 1, {'T', 'E', 'S', 'T'}, "Broken", ffgl::kEffect};
    // A lambda with no captures converts to the plain function pointer the factory field takes.
    description.factory = [](CFFGLPlugin** out) {
        *out = new BrokenEffect();
        return ffgl::kSuccess;
    };
    ffglex::RegisterPlugin(description);
    ffgl::Viewport viewport = kViewport;
    testing::internal::CaptureStdout();
    // Instantiation goes through the dispatcher as a host would, so the failed instance must be
    // deleted by the framework: LiveInstanceCount below checks that none is left.
    const ffgl::Value answer = ffglex::Dispatch(ffgl::kInstantiateGL, ffgl::FromPointer(&viewport), nullptr);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(answer, ffgl::kFailure);
    EXPECT_EQ(log.rfind("Fragment Shader error: ", 0), 0u) << log;
    // The single message begins at 0, so a search starting at 1 finds only a second copy.
    EXPECT_EQ(log.find("Fragment Shader error: ", 1), std::string::npos) << "exactly one message";
    EXPECT_EQ(ffglex::LiveInstanceCount(), 0u);
    EXPECT_EQ(zelto::host::CountGlObjects(), before);
    // Deinitialising the plugin still succeeds after a failed instantiation.
    EXPECT_EQ(ffglex::Dispatch(ffgl::kDeinitialise, 0, nullptr), ffgl::kSuccess);
}

}  // namespace

// The GL idioms every pass relies on: a program scope puts back the program that was in use,
// the texture-unit binder refuses units outside 0..79 and unbinds what it bound, and moving onto
// a render target or a shader object releases what it held instead of losing the names.
TEST_F(FrameworkGL, ScopesRestoreWhatWasBoundAndMovesReleaseWhatWasHeld) {
    ffglex::Shader outer;
    ffglex::Shader inner;
    // Two of the framework's small pass programs: the blit's copy and the history capture.
    ASSERT_TRUE(outer.Compile(zelto::FieldVertexText(), {zelto::glsl::kCopy, zelto::glsl::kCopySize}));
    ASSERT_TRUE(inner.Compile(zelto::FieldVertexText(), {zelto::glsl::kHistoryCopy, zelto::glsl::kHistoryCopySize}));
    {
        ffglex::ScopedProgram first(outer.Program());
        {
            // The inner scope ends at once, which must put the outer program back in use.
            ffglex::ScopedProgram second(inner.Program());
        }
        GLint current = 0;
        glGetIntegerv(GL_CURRENT_PROGRAM, &current);
        EXPECT_EQ(static_cast<GLuint>(current), outer.Program()) << "the outer program is in use again";
    }
    // Starting at -1 keeps a query that writes nothing from passing as 0.
    GLint current = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    // Leaving the outer scope puts back program 0, the one in use when the test began.
    EXPECT_EQ(current, 0);

    ffglex::RenderTarget a;
    ffglex::RenderTarget b;
    ASSERT_TRUE(a.Create(8, 8, GL_RGBA8));
    ASSERT_TRUE(b.Create(4, 4, GL_RGBA8));
    {
        // Units 15 and 79 are accepted and bound; 80 and -1 are refused, and the scope unbinds
        // only what it bound.
        ffglex::ScopedTextureUnits units;
        EXPECT_TRUE(units.Bind(15, a.Texture()));
        EXPECT_TRUE(units.Bind(79, a.Texture())) << "every GL 4.1 context has units 0..79 in all";
        EXPECT_FALSE(units.Bind(80, a.Texture())) << "a unit past the eighty is refused";
        EXPECT_FALSE(units.Bind(-1, a.Texture()));
    }
    GLint bound = -1;
    glActiveTexture(GL_TEXTURE0 + 79);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    // The active unit goes back to 0 so that later calls do not bind into unit 79.
    glActiveTexture(GL_TEXTURE0);
    EXPECT_EQ(bound, 0) << "the scope unbinds unit 79 at its end";
    // The names are saved first, because after the move a.Texture() returns what b held.
    const GLuint heldTexture = a.Texture();
    const GLuint heldFramebuffer = a.Framebuffer();
    // Move assignment deletes a's texture and framebuffer, takes b's 4 x 4 ones and leaves b
    // empty.
    a = std::move(b);
    EXPECT_FALSE(glIsTexture(heldTexture)) << "the target's old texture was deleted";
    EXPECT_FALSE(glIsFramebuffer(heldFramebuffer));
    EXPECT_EQ(a.Width(), 4);
    EXPECT_FALSE(b.Present());
    a.Release();

    const std::size_t entries = ffglex::ProgramRegistry::EntryCount();
    // Outer was the only holder of its program, so dropping it deletes the registry entry; outer
    // then holds inner's program, and inner holds nothing.
    outer = std::move(inner);  // outer gave its program back: the last holder deletes it
    EXPECT_EQ(ffglex::ProgramRegistry::EntryCount(), entries - 1);
    outer.Release();
    // The whole sequence must leave no GL error pending.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

namespace {

// Polls a background link until the context reports it complete (llvmpipe completes at once).
ffglex::ProgramStatus Settle(ffglex::Shader& shader) {
    // At most 10000 polls 1 ms apart, about 10 s.
    for (int i = 0; i < 10000; ++i) {
        const ffglex::ProgramStatus status = shader.Poll();
        if (status != ffglex::ProgramStatus::kLinking) return status;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // A link that never settles returns kLinking, which fails the caller's comparison with kLinked
    // or kFailed.
    return ffglex::ProgramStatus::kLinking;
}

}  // namespace

// A program linked in the background is shared while it links, ready once polled, and a
// failing one is logged once and leaves nothing.
TEST_F(FrameworkGL, BackgroundLinksAreSharedAndAFailureIsLoggedOnce) {
    const std::string_view copy{zelto::glsl::kCopy, zelto::glsl::kCopySize};
    const std::size_t entries = ffglex::ProgramRegistry::EntryCount();
    ffglex::Shader first;
    ffglex::Shader second;
    ASSERT_TRUE(first.CompileInBackground(zelto::FieldVertexText(), copy));
    ASSERT_TRUE(second.CompileInBackground(zelto::FieldVertexText(), copy));
    // The second identical request joins the pending link rather than starting its own.
    EXPECT_EQ(ffglex::ProgramRegistry::EntryCount(), entries + 1) << "linked once for both";
    EXPECT_EQ(Settle(first), ffglex::ProgramStatus::kLinked);
    EXPECT_EQ(Settle(second), ffglex::ProgramStatus::kLinked);
    EXPECT_TRUE(first.IsReady());
    EXPECT_FALSE(first.IsPending());
    EXPECT_NE(first.Program(), 0u);
    // Both shaders hold the same program name.
    EXPECT_EQ(first.Program(), second.Program());
    first.Release();
    second.Release();
    // Releasing both holders removes the single shared entry.
    EXPECT_EQ(ffglex::ProgramRegistry::EntryCount(), entries);

    const auto before = zelto::host::CountGlObjects();
    ffglex::Shader broken;
    ffglex::Shader sharer;
    testing::internal::CaptureStdout();
    const std::string_view text = "#version 410 core\nthis is not glsl\n";
    // A broken text may be rejected at once, and then no link is pending to share; either way the
    // log must hold one message and nothing may be left.
    const bool started = broken.CompileInBackground(zelto::FieldVertexText(), text);
    if (started) {
        EXPECT_TRUE(sharer.CompileInBackground(zelto::FieldVertexText(), text));
        EXPECT_EQ(Settle(broken), ffglex::ProgramStatus::kFailed);
        EXPECT_EQ(Settle(sharer), ffglex::ProgramStatus::kFailed);
    }
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(log.rfind("Fragment Shader error: ", 0), 0u) << log;
    EXPECT_EQ(log.find("Fragment Shader error: ", 1), std::string::npos) << "exactly one message";
    EXPECT_FALSE(broken.IsReady());
    EXPECT_FALSE(sharer.IsPending());
    // The failed program holds no registry entry and, below, no GL objects.
    EXPECT_EQ(ffglex::ProgramRegistry::EntryCount(), entries);
    EXPECT_EQ(zelto::host::CountGlObjects(), before) << zelto::host::CountGlObjects().ToString();
}

// The reveal's and debris' programs (their passes are off at instantiation) start linking on
// the first frame, with the main program's variant for the features in use; turning debris on
// later compiles nothing.
TEST_F(FrameworkGL, ProgramsOfPassesOffAtInstantiationLinkFromTheFirstFrame) {
    const std::size_t entriesBefore = ffglex::ProgramRegistry::EntryCount();
    TAVO_Korvo korvo;
    ASSERT_EQ(korvo.InitGL(kViewport), ffgl::kSuccess);
    // Only the eight programs of the passes that are on are built at instantiation.
    EXPECT_EQ(ffglex::ProgramRegistry::EntryCount(), entriesBefore + 8);
    zelto::host::Rgba8Image picture(static_cast<std::uint32_t>(kViewport.width), static_cast<std::uint32_t>(kViewport.height));
    // Every fourth byte is alpha: an opaque grey at 96 in each colour channel.
    for (std::size_t i = 0; i < picture.pixels.size(); ++i) picture.pixels[i] = static_cast<std::uint8_t>(i % 4 == 3 ? 255 : 96);
    auto input = zelto::host::InputTexture::Create(picture);
    auto target = zelto::host::HostFramebuffer::Create(static_cast<std::uint32_t>(kViewport.width),
                                                       static_cast<std::uint32_t>(kViewport.height));
    ffgl::TextureInfo* inputs[1] = {input.Info()};
    const ffgl::ProcessFrame frame{1, inputs, target.Framebuffer()};
    double time = 1.0;
    // Each call advances the clock by 1/60 s, rebinds the host target with the viewport, and
    // renders one frame.
    auto run = [&] {
        korvo.SetTime(time += 1.0 / 60);
        target.Bind(kViewport);
        return korvo.ProcessOpenGL(frame);
    };
    ASSERT_EQ(run(), ffgl::kSuccess);
    // 8 + 1 + 1 + 7 + 1 = 18: the first frame starts the links of the passes that are still off.
    EXPECT_EQ(ffglex::ProgramRegistry::EntryCount(), entriesBefore + 8 + 1 + 1 + 7 + 1)
        << "reveal, blit, the seven debris programs and the main variant for the defaults";
    ASSERT_TRUE(korvo.FindParam("Material")->SetValue(10.f));  // "Sand Dust"
    ASSERT_EQ(run(), ffgl::kSuccess);
    // A prepared width above zero shows that the debris pass ran this frame.
    EXPECT_GT(korvo.Pipeline().Passes().debris.Inspect().preparedWidth, 0) << "debris ran";
    // Debris found its seven programs already in the registry from the first frame.
    EXPECT_EQ(ffglex::ProgramRegistry::EntryCount(), entriesBefore + 18) << "nothing compiled for it";
    korvo.DeInitGL();
    // DeInitGL releases all 18, including the programs linked on the first frame.
    EXPECT_EQ(ffglex::ProgramRegistry::EntryCount(), entriesBefore);
    input.Release();
    target.Release();
}
