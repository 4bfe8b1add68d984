// DebrisPass: the decision, Prepare and Release, the per-frame values, the simulation and the
// atlas capture. The drawing is in debris_render.cpp.
#include "debris/debris_pass.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "debris/debris_texture_units.h"
#include "debris_glsl.h"
#include "sdk/gl_scopes.h"
#include "pass_core/pass_program.h"

namespace zelto {

using namespace units::debris;
namespace {

std::string_view Text(const char* text, std::size_t size) { return std::string_view(text, size); }

// The simulation's uniforms, in layout order.
enum SimulationUniform {
    kSimUseMotion, kSimDt, kSimAmount, kSimInertia, kSimSeed, kSimAspect, kSimG, kSimTau, kSimInherit, kSimPop,
    kSimSpin, kSimLife, kSimSizeMin, kSimSizeMax, kSimSpawn, kSimDrip, kSimTurb, kSimSizeBy, kSimRest, kSimFric,
    kSimCollide, kSimFloor,
};
enum AtlasUniform { kAtlasAspect };

ffglex::UniformLayout SimulationLayout() {
    return {{"useMotion", "dt", "amount", "inertia", "seed", "aspect", "mG", "mTau", "mInherit", "mPop", "mSpin",
             "mLife", "mSizeMin", "mSizeMax", "mSpawn", "mDrip", "mTurb", "mSizeBy", "mRest", "mFric", "mCollide",
             "mFloor"},
            {{"fxTex", kSimFx}, {"s0Tex", kSimS0}, {"s1Tex", kSimS1}, {"s2Tex", kSimS2}, {"s3Tex", kSimS3},
             {"physTex", kSimPhysics}, {"fieldTex", kSimField}, {"motionTex", kSimMotion}}};
}

ffglex::UniformLayout AtlasLayout() {
    return {{"aspect"}, {{"fxTex", kAtlasFx}, {"prevAtlas", kAtlasPrevious}, {"s0Tex", kAtlasS0}, {"s2Tex", kAtlasS2}}};
}

// A control that is not a finite number takes its default; then it is held to its range.
float SafeControl(float value, float fallback, float low, float high) {
    return std::isfinite(value) ? std::clamp(value, low, high) : fallback;
}

}  // namespace

DebrisControls DebrisControlsOf(const FrameControls& controls) {
    DebrisControls debris;
    debris.amount = controls.debris;
    debris.materialOption = static_cast<int>(std::lround(controls.material));
    debris.collide = controls.collide;
    debris.ground = controls.ground;
    debris.inertia = controls.hasInertia ? controls.inertia : 1.f;  // a missing "Inertia" counts as 1
    return debris;
}

bool DebrisPass::Init(const PassSetup& setup) {
    Init(setup.config, setup.builder, setup.quad);
    return true;
}

void DebrisPass::Run(FrameState& state) {
    DebrisInputs inputs;
    inputs.physicsField = state.fields.physics;
    inputs.maskField = state.fields.mask;
    inputs.motionField = state.fields.motion;
    inputs.frameStepSeconds = state.frame.frameStepSeconds;
    inputs.viewportX = state.frame.viewportX;
    inputs.viewportY = state.frame.viewportY;
    inputs.viewportWidth = state.frame.viewportWidth;
    inputs.viewportHeight = state.frame.viewportHeight;
    Run(DebrisControlsOf(state.controls), inputs);
}

int DebrisPass::ProgramsHeld() const {
    int held = 0;
    for (int i = 0; i < kProgramCount; ++i) held += Program(i).Holds() ? 1 : 0;
    return held;
}

void DebrisPass::Init(const FrameworkConfig& config, const PassProgramBuilder& builder, const ffglex::ScreenQuad& quad) {
    autoMaterial_ = std::clamp(config.autoMaterial, 0, kDebrisMaterialCount - 1);
    builder_ = &builder;
    quad_ = &quad;
}

bool DebrisPass::Wanted(const DebrisControls& controls) {
    return controls.materialOption != kMaterialOptionNone && controls.amount > 0.001f;
}

// ---- Prepare and Release -------------------------------------------------------------------

bool DebrisPass::Prepare(int internalWidth, int internalHeight) {
    if (internalWidth <= 0 || internalHeight <= 0 || builder_ == nullptr) return false;
    if (!ProgramsReady()) {
        if (failed_) return false;
        // Programs that BeginPrograms started and that are still linking are waited for
        // without debris. Those not started yet (a pass used before any frame started them)
        // start now, all in the background so that they link side by side, and this first
        // use waits for them. The first failure ends the build.
        bool linkingEarlier = false;
        bool startedNow[kProgramCount] = {};
        bool built = true;
        for (int i = 0; i < kProgramCount && built; ++i) {
            switch (Readiness(Program(i))) {
                case ProgramReadiness::kReady:
                    break;
                case ProgramReadiness::kLinking:
                    linkingEarlier = true;
                    break;
                case ProgramReadiness::kFailed:
                    built = false;
                    break;
                case ProgramReadiness::kNotStarted:
                    built = StartProgram(i, /*background=*/true);
                    startedNow[i] = built;
                    break;
            }
        }
        for (int i = 0; i < kProgramCount && built && !linkingEarlier; ++i)
            if (startedNow[i] && Program(i).IsPending()) built = Program(i).Wait() != ffglex::ProgramStatus::kFailed;
        if (!built) {
            ReleasePrograms();
            failed_ = true;
            return false;
        }
        if (!ProgramsReady()) return false;
    }
    if (!SharedTargetPool::Acquire(colourTarget_, internalWidth, internalHeight)) return false;
    if (internalWidth == width_ && internalHeight == height_ && StatePresent()) return true;
    // A new internal size keeps the state: it is in uv units, so pieces fly on across a resize.
    if (!StatePresent() && !CreateState()) return false;
    width_ = internalWidth;
    height_ = internalHeight;
    return true;
}

const ffglex::RenderTarget* DebrisPass::ColourTarget() const {
    return SharedTargetPool::Target(colourTarget_);
}

void DebrisPass::Release() {
    ReleasePrograms();
    ReleaseState();
    ReleaseAccumulation();
    SharedTargetPool::Release(colourTarget_);
    width_ = 0;
    height_ = 0;
    failed_ = false;
}

bool DebrisPass::ProgramsReady() const {
    for (int i = 0; i < kProgramCount; ++i)
        if (!Program(i).IsReady()) return false;
    return true;
}

void DebrisPass::BeginPrograms() {
    if (failed_ || builder_ == nullptr) return;
    for (int i = 0; i < kProgramCount; ++i) {
        if (Program(i).Holds()) continue;
        if (!StartProgram(i, /*background=*/true)) {
            ReleasePrograms();
            failed_ = true;
            return;
        }
    }
}

bool DebrisPass::SettleLinks() {
    bool linking = false;
    for (int i = 0; i < kProgramCount; ++i) {
        if (!Program(i).IsPending()) continue;
        const ProgramReadiness readiness = Readiness(Program(i));
        if (readiness == ProgramReadiness::kFailed) {
            ReleasePrograms();
            failed_ = true;
            return true;
        }
        linking = linking || readiness == ProgramReadiness::kLinking;
    }
    return !linking;
}

const ffglex::Shader& DebrisPass::Program(int index) const {
    const ffglex::Shader* const programs[kProgramCount] = {&simulation_,      &atlas_, &pieces_, &composite_,
                                                           &tileMaskProgram_, &clear_, &plain_};
    return *programs[index];
}

ffglex::Shader& DebrisPass::Program(int index) {
    return const_cast<ffglex::Shader&>(std::as_const(*this).Program(index));
}

bool DebrisPass::StartProgram(int index, bool background) {
    const PassProgramBuilder& builder = *builder_;
    const std::string_view fieldVertex = FieldVertexText();
    const std::string_view tilesVertex = Text(debris_glsl::kDebrisTilesVs, debris_glsl::kDebrisTilesVsSize);
    auto start = [&](std::string_view name, std::string_view vertex, std::string_view fragment,
                     const ffglex::UniformLayout& layout) {
        ffglex::Shader& program = Program(index);
        return background ? builder.BuildInBackground(program, name, vertex, fragment, layout)
                          : builder.Build(program, name, vertex, fragment, layout);
    };
    switch (index) {
        case 0:
            return start(kSimulationProgram, fieldVertex,
                         Text(debris_glsl::kDebrisSimulationFs, debris_glsl::kDebrisSimulationFsSize),
                         SimulationLayout());
        case 1:
            return start(kAtlasProgram, fieldVertex,
                         Text(debris_glsl::kDebrisAtlasFs, debris_glsl::kDebrisAtlasFsSize), AtlasLayout());
        case 2:
            return start(kPiecesProgram, Text(debris_glsl::kDebrisPiecesVs, debris_glsl::kDebrisPiecesVsSize),
                         Text(debris_glsl::kDebrisPiecesFs, debris_glsl::kDebrisPiecesFsSize), LookLayout());
        case 3:
            return start(kCompositeProgram, tilesVertex,
                         Text(debris_glsl::kDebrisCompositeFs, debris_glsl::kDebrisCompositeFsSize), LookLayout());
        case 4:
            return start(kTileMaskProgram, Text(debris_glsl::kDebrisTileMaskVs, debris_glsl::kDebrisTileMaskVsSize),
                         Text(debris_glsl::kDebrisTileMaskFs, debris_glsl::kDebrisTileMaskFsSize), LookLayout());
        case 5:
            return start(kClearProgram, tilesVertex, Text(debris_glsl::kDebrisClearFs, debris_glsl::kDebrisClearFsSize),
                         LookLayout());
        default:
            return start(kPlainProgram, tilesVertex, Text(debris_glsl::kDebrisPlainFs, debris_glsl::kDebrisPlainFsSize),
                         LookLayout());
    }
}

void DebrisPass::ReleasePrograms() {
    for (int i = 0; i < kProgramCount; ++i) Program(i).Release();
}

bool DebrisPass::StatePresent() const {
    return atlases_[1].Present() && stageFramebuffers_[1].Present() && pieceVertexArray_.Present();
}

bool DebrisPass::CreateState() {
    ReleaseState();
    bool ok = true;
    for (int set = 0; set < 2 && ok; ++set) {
        GLuint textures[kStageCount] = {};
        for (int stage = 0; stage < kStageCount && ok; ++stage) {
            ok = stages_[set][stage].Create(kPieceCount, 1, GL_RGBA32F);
            textures[stage] = stages_[set][stage].Texture();
        }
        ok = ok && atlases_[set].Create(kAtlasWidth, kAtlasHeight, GL_RGBA8) &&
             stageFramebuffers_[set].Create(textures, kStageCount);
    }
    ok = ok && pieceVertexArray_.Create();
    if (!ok) {
        ReleaseState();
        return false;
    }
    // All-zero state is 96 dead pieces. Each clear sets and restores its own viewport.
    for (auto& set : stages_)
        for (const ffglex::RenderTarget& stage : set) stage.Clear();
    for (const ffglex::RenderTarget& atlas : atlases_) atlas.Clear();
    return true;
}

void DebrisPass::ReleaseState() {
    for (auto& set : stages_)
        for (ffglex::RenderTarget& stage : set) stage.Release();
    for (ffglex::RenderTarget& atlas : atlases_) atlas.Release();
    for (ffglex::MultiTargetFramebuffer& framebuffer : stageFramebuffers_) framebuffer.Release();
    pieceVertexArray_.Release();
}

// ---- One frame -----------------------------------------------------------------------------

DebrisPass::FrameValues DebrisPass::MakeFrameValues(const DebrisControls& controls, float frameStepSeconds) const {
    FrameValues values;
    values.material = &kDebrisMaterials[static_cast<std::size_t>(
        DebrisMaterialRow(controls.materialOption, autoMaterial_))];
    values.amount = SafeControl(controls.amount, 0.f, 0.f, 1.f);
    values.collide = SafeControl(controls.collide, 1.f, 0.f, 1.f);
    values.ground = SafeControl(controls.ground, 1.f, 0.f, 1.f);
    values.inertia = SafeControl(controls.inertia, 1.f, 0.f, 2.f);
    values.dt = SafeControl(frameStepSeconds, 1.f / 60.f, 1.f / 240.f, 1.f / 15.f);
    values.seed = clock_.Seed();
    values.aspect = height_ >= 1 ? static_cast<float>(width_) / static_cast<float>(height_) : 1.7778f;
    return values;
}

void DebrisPass::Run(const DebrisControls& controls, const DebrisInputs& inputs) {
    if (!ProgramsReady() || !StatePresent() || ColourTarget() == nullptr) return;
    const int width = std::max(inputs.viewportWidth, 0);
    const int height = std::max(inputs.viewportHeight, 0);
    // Resize step: the accumulation targets follow the host viewport, before any drawing.
    const bool havePieces = width > 0 && height > 0 && ResizeAccumulation(width, height);

    const float dt = SafeControl(inputs.frameStepSeconds, 1.f / 60.f, 1.f / 240.f, 1.f / 15.f);
    clock_.Advance(dt);
    const FrameValues values = MakeFrameValues(controls, dt);

    const int cur = set_;
    const int nxt = 1 - cur;
    Simulate(values, inputs, cur, nxt);
    CaptureAtlas(values, cur, nxt);
    set_ = nxt;

    if (width <= 0 || height <= 0) return;
    if (havePieces) {
        MarkTiles(values, width, height);
        ClearMarkedTiles(width, height);
        AccumulatePieces(values, width, height);
    }
    Composite(values, inputs, havePieces);
}

void DebrisPass::Simulate(const FrameValues& values, const DebrisInputs& inputs, int cur, int nxt) {
    ffglex::ScopedFramebuffer target(stageFramebuffers_[nxt].Framebuffer());
    ffglex::ScopedViewport viewport(0, 0, kPieceCount, 1);
    ffglex::ScopedProgram program(simulation_.Program());
    ffglex::ScopedTextureUnits units;
    const bool useMotion = inputs.motionField != 0;
    units.Bind(kSimFx, ColourTarget()->Texture());
    units.Bind(kSimS0, stages_[cur][0].Texture());
    units.Bind(kSimS1, stages_[cur][1].Texture());
    units.Bind(kSimS2, stages_[cur][2].Texture());
    units.Bind(kSimS3, stages_[cur][3].Texture());
    units.Bind(kSimPhysics, inputs.physicsField);
    units.Bind(kSimField, inputs.maskField);
    units.Bind(kSimMotion, useMotion ? inputs.motionField : inputs.maskField);
    const ffglex::Shader& s = simulation_;
    s.SetFloat(kSimUseMotion, useMotion ? 1.f : 0.f);
    s.SetFloat(kSimDt, values.dt);
    s.SetFloat(kSimAmount, values.amount);
    s.SetFloat(kSimInertia, values.inertia);
    s.SetFloat(kSimSeed, values.seed);
    s.SetFloat(kSimAspect, values.aspect);
    const DebrisMaterial& m = *values.material;
    s.SetFloat(kSimG, m.mG);
    s.SetFloat(kSimTau, m.mTau);
    s.SetFloat(kSimInherit, m.mInherit);
    s.SetFloat(kSimPop, m.mPop);
    s.SetFloat(kSimSpin, m.mSpin);
    s.SetFloat(kSimLife, m.mLife);
    s.SetFloat(kSimSizeMin, m.mSizeMin);
    s.SetFloat(kSimSizeMax, m.mSizeMax);
    s.SetFloat(kSimSpawn, m.mSpawn);
    s.SetFloat(kSimDrip, m.mDrip);
    s.SetFloat(kSimTurb, m.mTurb);
    s.SetFloat(kSimSizeBy, m.mSizeBy);
    s.SetFloat(kSimRest, m.mRest);
    s.SetFloat(kSimFric, m.mFric);
    s.SetFloat(kSimCollide, m.mCollide * values.collide);
    s.SetFloat(kSimFloor, values.ground);
    quad_->Draw();
}

void DebrisPass::CaptureAtlas(const FrameValues& values, int cur, int nxt) {
    ffglex::ScopedFramebuffer target(atlases_[nxt].Framebuffer());
    ffglex::ScopedViewport viewport(0, 0, kAtlasWidth, kAtlasHeight);
    ffglex::ScopedProgram program(atlas_.Program());
    ffglex::ScopedTextureUnits units;
    units.Bind(kAtlasFx, ColourTarget()->Texture());
    units.Bind(kAtlasPrevious, atlases_[cur].Texture());
    units.Bind(kAtlasS0, stages_[nxt][0].Texture());
    units.Bind(kAtlasS2, stages_[nxt][2].Texture());
    atlas_.SetFloat(kAtlasAspect, values.aspect);
    quad_->Draw();
}

}  // namespace zelto
