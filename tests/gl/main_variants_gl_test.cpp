// Korvo's specialised main programs against its general program: for every set of features
// (inertia, Studio 3D relief, motion reveal, "Volume_3D") the variant draws the general
// program's pixels. Two instances on one context get the same controls, input and clock; one
// always draws the general program. The specialised one holds no more variants than the cap.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "effects/korvo/tavo_korvo.h"
#include "host/demo_figure.h"
#include "host/gl_context.h"
#include "host/host_framebuffer.h"
#include "host/input_texture.h"
#include "sdk/gl_loader.h"

namespace {

using namespace zelto;
constexpr std::uint32_t kWidth = 64, kHeight = 48;
const ffgl::Viewport kViewport{0, 0, kWidth, kHeight};

class MainVariantsGL : public testing::TestWithParam<MainFeatureSet> {
protected:
    struct Rig {
        TAVO_Korvo specialised;
        TAVO_Korvo general;
        host::HostFramebuffer specialisedTarget = host::HostFramebuffer::Create(kWidth, kHeight);
        host::HostFramebuffer generalTarget = host::HostFramebuffer::Create(kWidth, kHeight);
        host::InputTexture input =
            host::InputTexture::Create(host::MakeDemoFigure(kWidth, kHeight, 0.0, host::DemoBackground::kBackdrop));
        double time = 0.0;
    };

    // One rig for the suite: its instances hold the programs, so each case compiles only its
    // own variant.
    static void SetUpTestSuite() {
        // Both instances' effect clocks follow the host time, not the wall clock.
        setenv("FX_DEMO_CLOCK", "1", 1);
        host::GlContext::Shared();
        ASSERT_TRUE(ffglex::EnsureGlLoaded());
        rig_ = std::make_unique<Rig>();
        rig_->general.Pipeline().mainVariantsEnabled = false;
        ASSERT_EQ(rig_->specialised.InitGL(kViewport), ffgl::kSuccess);
        ASSERT_EQ(rig_->general.InitGL(kViewport), ffgl::kSuccess);
    }
    static void TearDownTestSuite() {
        rig_->specialised.DeInitGL();
        rig_->general.DeInitGL();
        rig_->specialisedTarget.Release();
        rig_->generalTarget.Release();
        rig_->input.Release();
        rig_.reset();
    }

    static void Set(const char* name, float value) {
        for (TAVO_Korvo* effect : {&rig_->specialised, &rig_->general}) ASSERT_TRUE(effect->FindParam(name)->SetValue(value));
    }

    // A frame of both instances on the moving figure, so that inertia and the reveal have motion.
    static void Frame() {
        Rig& rig = *rig_;
        rig.time += 1.0 / 30.0;
        rig.input.Update(host::MakeDemoFigure(kWidth, kHeight, rig.time, host::DemoBackground::kBackdrop));
        ffgl::TextureInfo* inputs[1] = {rig.input.Info()};
        for (auto [effect, target] : {std::pair{&rig.specialised, &rig.specialisedTarget},
                                      std::pair{&rig.general, &rig.generalTarget}}) {
            effect->SetTime(rig.time);
            target->Bind(kViewport);
            const ffgl::ProcessFrame frame{1, inputs, target->Framebuffer()};
            ASSERT_EQ(effect->ProcessOpenGL(frame), ffgl::kSuccess);
        }
    }

    static std::unique_ptr<Rig> rig_;
};

std::unique_ptr<MainVariantsGL::Rig> MainVariantsGL::rig_;

TEST_P(MainVariantsGL, DrawsTheGeneralProgramsPixels) {
    const MainFeatureSet set = GetParam();
    const MainFeatureSet volume = kFirstEffectSwitch;  // Korvo's one switch, "Volume_3D"
    Set("Inertia", (set & kFeatureInertia) != 0 ? 2.f : 0.f);
    Set("Studio_3D", (set & kFeatureStudio3D) != 0 ? 1.f : 0.f);
    Set("Motion_Mode", (set & kFeatureReveal) != 0 ? 1.f : 0.f);
    Set("Motion", 0.7f);
    Set("Volume_3D", (set & volume) != 0 ? 0.8f : 0.f);
    // The variant links during the first frame and draws from the next.
    for (int i = 0; i < 2; ++i) Frame();
    EXPECT_EQ(rig_->specialised.Pipeline().MainProgramVariants().SelectedSet(), set);
    EXPECT_EQ(rig_->general.Pipeline().MainProgramVariants().VariantsHeld(), 0);
    // The cases run in turn on one instance: older variants are given back beyond the cap.
    EXPECT_LE(rig_->specialised.Pipeline().MainProgramVariants().VariantsHeld(), kMaxVariantsHeld);

    // 8-bit targets: the two programs differ only in what the compiler folded, so a pixel may
    // round to the neighbouring level and no further.
    const host::Rgba8Image specialised = rig_->specialisedTarget.ReadRgba8();
    const host::Rgba8Image general = rig_->generalTarget.ReadRgba8();
    int worst = 0;
    for (std::size_t i = 0; i < general.pixels.size(); ++i)
        worst = std::max(worst, std::abs(int(specialised.pixels[i]) - int(general.pixels[i])));
    EXPECT_LE(worst, 1) << "largest difference in 8-bit levels";
}

// Every combination of inertia, relief, reveal and volume: the last is the general set itself.
INSTANTIATE_TEST_SUITE_P(EverySet, MainVariantsGL, testing::Range<MainFeatureSet>(0u, 16u));

}  // namespace
