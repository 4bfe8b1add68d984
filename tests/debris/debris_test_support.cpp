/*
 * Runs the debris pass on the GPU for tests and gets its state in and out. InitStandalone gives a
 * DebrisPass a screen quad and program texts, and DebrisFrame builds a frame with debris switched
 * on. DebrisRig owns one pass, field textures and a host framebuffer. A test fills the rig's
 * FieldImages and picture, optionally loads pieces, calls Step, reads the state back and checks it
 * against SimulateReference fed by ReferenceInputs. CompareStates and WriteFailureImages format
 * the failures.
 */
#include "tests/debris/debris_test_support.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>

#include "host/gl_context.h"
#include "host/image_io.h"
#include "sdk/gl_loader.h"
#include "sdk/gl_scopes.h"

namespace zelto::test {
namespace {

// Replaces the texture's contents from its corner, so the target must be at least image.width x
// image.height.
void Upload(const ffglex::RenderTarget& target, const FieldImage& image) {
    ffglex::ScopedTexture2D bound(target.Texture());
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, image.width, image.height, GL_RGBA, GL_FLOAT, image.texels.data());
}

}  // namespace

void InitStandalone(DebrisPass& pass, int autoMaterial, const PassProgramBuilder* builder) {
    // Used by every pass given no builder; as a function-local static it outlives them.
    static const PassProgramBuilder ownTexts;
    // Like the programs, the quad is kept for the binary: destructors make no GL call.
    static ffglex::ScreenQuad* quad = [] {
        // Never deleted, so it stays valid for every pass that refers to it.
        auto* made = new ffglex::ScreenQuad;
        EXPECT_TRUE(made->Create());
        return made;
    }();
    FrameworkConfig config;
    config.autoMaterial = autoMaterial;
    pass.Init(PassSetup{config, builder != nullptr ? *builder : ownTexts, *quad});
}

FrameState DebrisFrame(const DebrisControls& controls, int internalWidth, int internalHeight, ffgl::Viewport viewport,
                       float dt, const FrameOutputs& fields) {
    FrameState state;
    state.frame.internalWidth = internalWidth;
    state.frame.internalHeight = internalHeight;
    // The viewport's values are truncated to int.
    state.frame.viewportX = static_cast<int>(viewport.x);
    state.frame.viewportY = static_cast<int>(viewport.y);
    state.frame.viewportWidth = static_cast<int>(viewport.width);
    state.frame.viewportHeight = static_cast<int>(viewport.height);
    state.frame.frameStepSeconds = dt;
    state.controls.debris = controls.amount;
    state.controls.material = static_cast<float>(controls.materialOption);
    state.controls.collide = controls.collide;
    state.controls.ground = controls.ground;
    // Marked present, so controls.inertia takes effect.
    state.controls.hasInertia = true;
    state.controls.inertia = controls.inertia;
    // The pipeline asks the features; a test drives the pass with debris on, whatever the controls.
    state.features.debris = true;
    state.outputs = fields;
    return state;
}

bool Prepare(DebrisPass& pass, int internalWidth, int internalHeight) {
    // Material option 2 and no fields.
    FrameState state = DebrisFrame(Controls(2), internalWidth, internalHeight, {0, 0, 16, 16});
    return pass.Prepare(state) == Prepared::kRuns;
}

// Runs for every suite, but the keeper is built only on the first call; a failed GL load returns
// before it is built.
void DebrisGlTest::SetUpTestSuite() {
    host::GlContext::Shared();
    ASSERT_TRUE(ffglex::EnsureGlLoaded());
    // Holds the programs for the whole binary; destructors make no GL call, so it may simply
    // outlive the tests.
    static DebrisPass* keeper = [] {
        auto* pass = new DebrisPass;
        InitStandalone(*pass, 6);
        Prepare(*pass, 16, 16);
        return pass;
    }();
    // Checked for every suite, so a program that failed to build fails each suite.
    ASSERT_FALSE(keeper->Inspect().failed);
}

DebrisControls Controls(int materialOption, float amount) {
    DebrisControls controls;
    controls.materialOption = materialOption;
    controls.amount = amount;
    return controls;
}

// Uses the pipeline's own feature decision with a default config, so only material and amount
// vary.
bool DebrisWanted(const DebrisControls& controls) {
    FrameControls frameControls;
    frameControls.material = static_cast<float>(controls.materialOption);
    frameControls.debris = controls.amount;
    return FrameFeaturesOf(frameControls, FrameworkConfig{}, 1.f, false).debris;
}

const DebrisMaterial& MaterialFor(int materialOption) {
    // Option 6 stands in for Auto, the rig's default.
    return kDebrisMaterials[static_cast<std::size_t>(DebrisMaterialRow(materialOption, 6))];
}

DebrisRig::DebrisRig(int internalWidth, int internalHeight, int hostWidth, int hostHeight, int autoMaterial)
    : picture(internalWidth, internalHeight), internalWidth_(internalWidth), internalHeight_(internalHeight) {
    InitStandalone(pass_, autoMaterial);
    // The field textures are 48 x 27 whatever the internal size.
    EXPECT_TRUE(maskTexture_.Create(kFieldWidth, kFieldHeight, GL_RGBA32F));
    EXPECT_TRUE(physicsTexture_.Create(kFieldWidth, kFieldHeight, GL_RGBA32F));
    EXPECT_TRUE(motionTexture_.Create(kFieldWidth, kFieldHeight, GL_RGBA32F));
    host_ = host::HostFramebuffer::Create(static_cast<std::uint32_t>(hostWidth), static_cast<std::uint32_t>(hostHeight));
    EXPECT_TRUE(Prepare(internalWidth, internalHeight));
}

bool DebrisRig::Prepare(int internalWidth, int internalHeight) {
    FrameState state = DebrisFrame(Controls(2), internalWidth, internalHeight, host_.FullViewport());
    return pass_.Prepare(state) == Prepared::kRuns;
}

// Releases GL objects explicitly, so the GL context must be current.
DebrisRig::~DebrisRig() {
    pass_.Release();
    maskTexture_.Release();
    physicsTexture_.Release();
    motionTexture_.Release();
    host_.Release();
}

void DebrisRig::UploadFields() {
    Upload(maskTexture_, mask);
    Upload(physicsTexture_, physics);
    // An empty motion image uploads nothing; Step then passes no motion field.
    if (!motion.texels.empty()) Upload(motionTexture_, motion);
}

void DebrisRig::LoadState(const PieceSet& pieces) {
    // One row per stage: piece i's four floats of that stage are texel i.
    std::vector<float> texels(static_cast<std::size_t>(kPieces) * 4);
    for (int stage = 0; stage < DebrisPass::kStageCount; ++stage) {
        for (int i = 0; i < kPieces; ++i)
            std::copy_n(pieces[static_cast<std::size_t>(i)].Stage(stage), 4, texels.begin() + i * 4);
        // Writes into the current set, the one the next Step starts from.
        ffglex::ScopedTexture2D bound(Inspect().stageTextures[Inspect().currentSet][stage]);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kPieces, 1, GL_RGBA, GL_FLOAT, texels.data());
    }
}

PieceSet DebrisRig::ReadState(int set) const {
    PieceSet pieces{};
    std::vector<float> texels(static_cast<std::size_t>(kPieces) * 4);
    for (int stage = 0; stage < DebrisPass::kStageCount; ++stage) {
        {
            ffglex::ScopedTexture2D bound(Inspect().stageTextures[set][stage]);
            // Reads the whole level, so the stage texture must be kPieces x 1 to fit the buffer.
            glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, texels.data());
        }
        for (int i = 0; i < kPieces; ++i)
            std::copy_n(texels.begin() + i * 4, 4, pieces[static_cast<std::size_t>(i)].Stage(stage));
    }
    return pieces;
}

bool DebrisRig::Step(const DebrisControls& controls, float dt, ffgl::Viewport viewport) {
    if (viewport.width == 0) viewport = host_.FullViewport();
    FrameOutputs fields;
    fields.physicsField = TextureView::Of(physicsTexture_);
    fields.maskField = TextureView::Of(maskTexture_);
    if (!motion.texels.empty()) fields.motionField = TextureView::Of(motionTexture_);
    FrameState state = DebrisFrame(controls, internalWidth_, internalHeight_, viewport, dt, fields);
    // state.mainTarget is used only after Prepare returns kRuns, and nothing is uploaded when it
    // declines.
    if (pass_.Prepare(state) != Prepared::kRuns) return false;
    UploadFields();
    Upload(*state.mainTarget, picture);
    host_.Bind(viewport);
    pass_.Run(state);
    return true;
}

bool DebrisRig::StepAsItIs(const DebrisControls& controls, float dt) {
    // The pass sees empty field views and whatever framebuffer earlier code left bound.
    FrameState state = DebrisFrame(controls, internalWidth_, internalHeight_, host_.FullViewport(), dt);
    if (pass_.Prepare(state) != Prepared::kRuns) return false;
    pass_.Run(state);
    return true;
}

SimulationInputs DebrisRig::ReferenceInputs(const DebrisControls& controls, float dt) const {
    SimulationInputs in;
    in.effect = &picture;
    in.physics = &physics;
    in.mask = &mask;
    in.motion = motion.texels.empty() ? nullptr : &motion;
    const DebrisInspection inspection = Inspect();
    // Uses the pass's own Auto material, so the row matches what the pass chose.
    in.material = &kDebrisMaterials[static_cast<std::size_t>(DebrisMaterialRow(controls.materialOption, inspection.autoMaterial))];
    in.dt = dt;
    in.amount = controls.amount;
    in.inertia = controls.inertia;
    in.collide = controls.collide;
    in.ground = controls.ground;
    // Aspect comes from the size of the pass's last Prepare.
    in.aspect = static_cast<float>(inspection.preparedWidth) / static_cast<float>(inspection.preparedHeight);
    // Read after the step, so it already includes that frame's increment; call this after Step,
    // not before it.
    in.counter = inspection.counter;
    return in;
}

std::string CompareStates(const PieceSet& actual, const PieceSet& expected, const std::array<bool, kPieces>& skip,
                          float tolerance) {
    static const char* kNames[16] = {"pos.x", "pos.y", "vel.x", "vel.y", "life", "grav", "ang", "spin",
                                     "size", "sd", "spawned", "lifeS", "z", "vz", "tilt", "tspd"};
    std::ostringstream out;
    int reported = 0;
    // Stops after about 6 differences, though the remaining fields of the current slot are still
    // checked.
    for (int i = 0; i < kPieces && reported < 6; ++i) {
        if (skip[static_cast<std::size_t>(i)]) continue;
        const float* a = &actual[static_cast<std::size_t>(i)].posX;
        const float* e = &expected[static_cast<std::size_t>(i)].posX;
        for (int c = 0; c < 16; ++c) {
            // Relative for large values (sd runs to 97, spins to tens). Spin and tumble come from
            // the small tangential difference of two velocities, which magnifies rounding.
            const bool turning = c == 6 || c == 7 || c == 14 || c == 15;
            // With tolerance 1e-3, pos.x of 0.5 may differ by 1e-3, sd of 97 by 0.097, and a spin
            // of 20 by 0.2.
            const float allowed = tolerance * (turning ? 10.f : 1.f) * std::max(1.f, std::fabs(e[c]));
            // Negated so that a NaN on either side counts as a difference.
            if (!(std::fabs(a[c] - e[c]) <= allowed)) {
                out << "piece " << i << " " << kNames[c] << " " << a[c] << " (expected " << e[c] << "); ";
                ++reported;
            }
        }
    }
    return out.str();
}

// Every field not set here stays zero, including velocity and z.
Piece LivePiece(float x, float y, float size, float life) {
    Piece p;
    p.posX = x;
    p.posY = y;
    p.life = life;
    p.size = size;
    p.lifeS = 1.f;
    p.sd = 13.f;
    return p;
}

std::string WriteFailureImages(const std::string& name, const host::Rgba8Image& actual,
                               const host::Rgba8Image& expected) {
    const std::filesystem::path folder = std::filesystem::current_path() / "debris_failures";
    std::filesystem::create_directories(folder);
    host::Rgba8Image difference(actual.width, actual.height);
    // actual and expected must be the same size; each pixel shows the largest channel difference
    // times 16, capped at 255, so a difference of 10 shows as grey 160.
    for (std::size_t i = 0; i < actual.pixels.size(); i += 4) {
        int worst = 0;
        for (int c = 0; c < 4; ++c) worst = std::max(worst, std::abs(actual.pixels[i + c] - expected.pixels[i + c]));
        const auto level = static_cast<std::uint8_t>(std::min(255, worst * 16));
        difference.pixels[i] = difference.pixels[i + 1] = difference.pixels[i + 2] = level;
        difference.pixels[i + 3] = 255;
    }
    const std::string base = (folder / name).string();
    host::WritePngPremultiplied(base + "_actual.png", actual);
    host::WritePngPremultiplied(base + "_expected.png", expected);
    host::WritePngPremultiplied(base + "_difference.png", difference);
    // One brace pattern names all three files for the failure message.
    return base + "_{actual,expected,difference}.png";
}

}  // namespace zelto::test
