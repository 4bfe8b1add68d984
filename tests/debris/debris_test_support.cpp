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

void Upload(const ffglex::RenderTarget& target, const FieldImage& image) {
    ffglex::ScopedTexture2D bound(target.Texture());
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, image.width, image.height, GL_RGBA, GL_FLOAT, image.texels.data());
}

}  // namespace

void InitStandalone(DebrisPass& pass, int autoMaterial, const PassProgramBuilder* builder) {
    static const PassProgramBuilder ownTexts;
    // Like the programs, the quad is kept for the binary: destructors make no GL call.
    static ffglex::ScreenQuad* quad = [] {
        auto* made = new ffglex::ScreenQuad;
        EXPECT_TRUE(made->Create());
        return made;
    }();
    FrameworkConfig config;
    config.autoMaterial = autoMaterial;
    pass.Init(config, builder != nullptr ? *builder : ownTexts, *quad);
}

void DebrisGlTest::SetUpTestSuite() {
    host::GlContext::Shared();
    ASSERT_TRUE(ffglex::EnsureGlLoaded());
    // Holds the programs for the whole binary; destructors make no GL call, so it may simply
    // outlive the tests.
    static DebrisPass* keeper = [] {
        auto* pass = new DebrisPass;
        InitStandalone(*pass, 6);
        pass->Prepare(16, 16);
        return pass;
    }();
    ASSERT_FALSE(keeper->Failed());
}

DebrisControls Controls(int materialOption, float amount) {
    DebrisControls controls;
    controls.materialOption = materialOption;
    controls.amount = amount;
    return controls;
}

const DebrisMaterial& MaterialFor(int materialOption) {
    return kDebrisMaterials[static_cast<std::size_t>(DebrisMaterialRow(materialOption, 6))];
}

DebrisRig::DebrisRig(int internalWidth, int internalHeight, int hostWidth, int hostHeight, int autoMaterial)
    : picture(internalWidth, internalHeight), internalWidth_(internalWidth), internalHeight_(internalHeight) {
    InitStandalone(pass_, autoMaterial);
    EXPECT_TRUE(maskTexture_.Create(kFieldWidth, kFieldHeight, GL_RGBA32F));
    EXPECT_TRUE(physicsTexture_.Create(kFieldWidth, kFieldHeight, GL_RGBA32F));
    EXPECT_TRUE(motionTexture_.Create(kFieldWidth, kFieldHeight, GL_RGBA32F));
    host_ = host::HostFramebuffer::Create(static_cast<std::uint32_t>(hostWidth), static_cast<std::uint32_t>(hostHeight));
    EXPECT_TRUE(pass_.Prepare(internalWidth, internalHeight));
}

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
    if (!motion.texels.empty()) Upload(motionTexture_, motion);
}

void DebrisRig::LoadState(const PieceSet& pieces) {
    std::vector<float> texels(static_cast<std::size_t>(kPieces) * 4);
    for (int stage = 0; stage < DebrisPass::kStageCount; ++stage) {
        for (int i = 0; i < kPieces; ++i)
            std::copy_n(pieces[static_cast<std::size_t>(i)].Stage(stage), 4, texels.begin() + i * 4);
        ffglex::ScopedTexture2D bound(pass_.StageTexture(pass_.CurrentSet(), stage));
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kPieces, 1, GL_RGBA, GL_FLOAT, texels.data());
    }
}

PieceSet DebrisRig::ReadState(int set) const {
    PieceSet pieces{};
    std::vector<float> texels(static_cast<std::size_t>(kPieces) * 4);
    for (int stage = 0; stage < DebrisPass::kStageCount; ++stage) {
        {
            ffglex::ScopedTexture2D bound(pass_.StageTexture(set, stage));
            glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, texels.data());
        }
        for (int i = 0; i < kPieces; ++i)
            std::copy_n(texels.begin() + i * 4, 4, pieces[static_cast<std::size_t>(i)].Stage(stage));
    }
    return pieces;
}

bool DebrisRig::Step(const DebrisControls& controls, float dt, ffgl::Viewport viewport) {
    if (!pass_.Prepare(internalWidth_, internalHeight_)) return false;
    UploadFields();
    Upload(*pass_.ColourTarget(), picture);
    if (viewport.width == 0) viewport = host_.FullViewport();
    host_.Bind(viewport);
    DebrisInputs inputs;
    inputs.physicsField = physicsTexture_.Texture();
    inputs.maskField = maskTexture_.Texture();
    inputs.motionField = motion.texels.empty() ? 0 : motionTexture_.Texture();
    inputs.frameStepSeconds = dt;
    inputs.viewportX = static_cast<int>(viewport.x);
    inputs.viewportY = static_cast<int>(viewport.y);
    inputs.viewportWidth = static_cast<int>(viewport.width);
    inputs.viewportHeight = static_cast<int>(viewport.height);
    pass_.Run(controls, inputs);
    return true;
}

SimulationInputs DebrisRig::ReferenceInputs(const DebrisControls& controls, float dt) const {
    SimulationInputs in;
    in.effect = &picture;
    in.physics = &physics;
    in.mask = &mask;
    in.motion = motion.texels.empty() ? nullptr : &motion;
    in.material = &kDebrisMaterials[static_cast<std::size_t>(DebrisMaterialRow(controls.materialOption, pass_.AutoMaterial()))];
    in.dt = dt;
    in.amount = controls.amount;
    in.inertia = controls.inertia;
    in.collide = controls.collide;
    in.ground = controls.ground;
    in.aspect = static_cast<float>(pass_.PreparedWidth()) / static_cast<float>(pass_.PreparedHeight());
    in.counter = pass_.Counter();
    return in;
}

std::string CompareStates(const PieceSet& actual, const PieceSet& expected, const std::array<bool, kPieces>& skip,
                          float tolerance) {
    static const char* kNames[16] = {"pos.x", "pos.y", "vel.x", "vel.y", "life", "grav", "ang", "spin",
                                     "size", "sd", "spawned", "lifeS", "z", "vz", "tilt", "tspd"};
    std::ostringstream out;
    int reported = 0;
    for (int i = 0; i < kPieces && reported < 6; ++i) {
        if (skip[static_cast<std::size_t>(i)]) continue;
        const float* a = &actual[static_cast<std::size_t>(i)].posX;
        const float* e = &expected[static_cast<std::size_t>(i)].posX;
        for (int c = 0; c < 16; ++c) {
            // Relative for large values (sd runs to 97, spins to tens). Spin and tumble come from
            // the small tangential difference of two velocities, which magnifies rounding.
            const bool turning = c == 6 || c == 7 || c == 14 || c == 15;
            const float allowed = tolerance * (turning ? 10.f : 1.f) * std::max(1.f, std::fabs(e[c]));
            if (!(std::fabs(a[c] - e[c]) <= allowed)) {
                out << "piece " << i << " " << kNames[c] << " " << a[c] << " (expected " << e[c] << "); ";
                ++reported;
            }
        }
    }
    return out.str();
}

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
    return base + "_{actual,expected,difference}.png";
}

}  // namespace zelto::test
