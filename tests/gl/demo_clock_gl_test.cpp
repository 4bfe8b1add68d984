// With "FX_DEMO_CLOCK" in the environment (set for this test binary only) the frame clock
// follows the host's time modulo 4096 s.
#include <gtest/gtest.h>

#include <cstdlib>

#include "effects/korvo/tavo_korvo.h"
#include "host/gl_context.h"
#include "host/host_framebuffer.h"
#include "host/input_texture.h"
#include "sdk/gl_loader.h"

namespace {

TEST(DemoClockGL, FrameClockFollowsHostTime) {
    // The test only makes sense with FX_DEMO_CLOCK set, so a missing variable fails with a hint
    // instead of checking the ordinary clock.
    ASSERT_NE(std::getenv("FX_DEMO_CLOCK"), nullptr) << "run with FX_DEMO_CLOCK set";
    // The shared context must exist and be current before the GL entry points are loaded on the
    // next line.
    zelto::host::GlContext::Shared();
    ASSERT_TRUE(ffglex::EnsureGlLoaded());
    TAVO_Korvo korvo;
    ASSERT_EQ(korvo.InitGL({0, 0, 32, 32}), ffgl::kSuccess);
    zelto::host::InputTexture input = zelto::host::InputTexture::Create(zelto::host::Rgba8Image(32, 32));
    zelto::host::HostFramebuffer target = zelto::host::HostFramebuffer::Create(32, 32);
    ffgl::TextureInfo* inputs[1] = {input.Info()};
    const ffgl::ProcessFrame frame{1, inputs, target.Framebuffer()};

    struct Step {
        double hostTime;
        float time, deltaTime;
    } steps[] = {{4096.0 + 1.5, 1.5f, 0.25f}, {4096.0 + 1.0, 1.0f, 0.0f}, {4096.0 + 2.0, 2.0f, 0.25f}};
    for (const Step& s : steps) {
        korvo.SetTime(s.hostTime);
        target.Bind();
        ASSERT_EQ(korvo.ProcessOpenGL(frame), ffgl::kSuccess);
        EXPECT_NEAR(korvo.Clock().Time(), s.time, 1e-4);
        EXPECT_NEAR(korvo.Clock().DeltaTime(), s.deltaTime, 1e-4);
    }
    korvo.DeInitGL();
    input.Release();
    target.Release();
}

}  // namespace
