/*
 * Builds and tracks the seven debris programs from one static table of specs. Each spec names a
 * program, gives its vertex and fragment text and the LateProgram member it fills, and holds a
 * layout function. That function binds samplers to fixed texture units and stores the uniform
 * handles into DebrisPrograms. StartAll, SettleLinks, Ready, Failed, FailAll, Release and Held
 * each walk that table through member pointers, so adding a program takes a spec row and a
 * matching kProgramCount. Any single failure is spread to all seven through FailAll.
 */
#include "debris/debris_programs.h"

#include <utility>

#include "debris/debris_texture_units.h"
#include "debris_glsl.h"

namespace zelto {

using namespace units::debris;
namespace {

// Uses the given size rather than scanning the text for a terminator.
std::string_view Text(const char* text, std::size_t size) { return std::string_view(text, size); }

// Appends to a layout already begun. The braced handles fill DebrisLookUniforms in member order,
// so the list must follow it: the shader's "ptime" lands in the member time, and "mShape" in
// shape.
void AddLook(DebrisLookUniforms& look, ffglex::UniformLayout& layout) {
    layout.AddSampler("fxTex", kDrawFx);
    layout.AddSampler("atlasTex", kDrawAtlas);
    layout.AddSampler("s0Tex", kDrawS0);
    layout.AddSampler("s1Tex", kDrawS1);
    layout.AddSampler("s2Tex", kDrawS2);
    layout.AddSampler("s3Tex", kDrawS3);
    look = {layout.Add("aspect"),  layout.Add("lastDt"),   layout.Add("ptime"),     layout.Add("mLife"),
            layout.Add("mStretch"), layout.Add("mExpand"), layout.Add("mTwinkle"),  layout.Add("mAdditive"),
            layout.Add("mQuant"),  layout.Add("mFlutA"),   layout.Add("mFlutW"),    layout.Add("mShape")};
}

// Appends the tile mask sampler and the three tile uniforms, in DebrisTilesUniforms member order;
// composite, clear and plain use it.
void AddTiles(DebrisTilesUniforms& tiles, ffglex::UniformLayout& layout) {
    layout.AddSampler("tileMask", kDrawTileMask);
    tiles = {layout.Add("targetSize"), layout.Add("tileSize"), layout.Add("tileSelect")};
}

// One program: its name, its texts and its layout, which gives the uniforms' handles.
struct Spec {
    std::string_view name;
    std::string_view vertex;
    std::string_view fragment;
    // Which LateProgram of DebrisPrograms the spec fills, reached with this->*.
    LateProgram DebrisPrograms::*program;
    // Fills both the layout handed to the builder and the matching handles in DebrisPrograms.
    void (*layout)(DebrisPrograms& programs, ffglex::UniformLayout& layout);
};

// The function-local statics are built on the first call, so every later call returns the same
// seven-row array, in the order the loops below walk.
const Spec* Specs() {
    // One vertex text shared by the three draws over tiles: composite, clear and plain.
    static const std::string_view tilesVertex = Text(debris_glsl::kDebrisTilesVs, debris_glsl::kDebrisTilesVsSize);
    static const Spec specs[] = {
        {DebrisPrograms::kSimulationProgram, FieldVertexText(),
         Text(debris_glsl::kDebrisSimulationFs, debris_glsl::kDebrisSimulationFsSize), &DebrisPrograms::simulation,
         [](DebrisPrograms& p, ffglex::UniformLayout& layout) {
             // Assigned first with the eight samplers. The 22 handles then fill SimulationUniforms
             // in member order, so each name must sit in its member's place, as "mG" in g and
             // "mFloor" in floor.
             layout = ffglex::UniformLayout({{"fxTex", kSimFx}, {"s0Tex", kSimS0}, {"s1Tex", kSimS1},
                                             {"s2Tex", kSimS2}, {"s3Tex", kSimS3}, {"physTex", kSimPhysics},
                                             {"fieldTex", kSimField}, {"motionTex", kSimMotion}});
             p.simulationUniforms = {
                 layout.Add("useMotion"), layout.Add("dt"),       layout.Add("amount"),   layout.Add("inertia"),
                 layout.Add("seed"),      layout.Add("aspect"),   layout.Add("mG"),       layout.Add("mTau"),
                 layout.Add("mInherit"),  layout.Add("mPop"),     layout.Add("mSpin"),    layout.Add("mLife"),
                 layout.Add("mSizeMin"),  layout.Add("mSizeMax"), layout.Add("mSpawn"),   layout.Add("mDrip"),
                 layout.Add("mTurb"),     layout.Add("mSizeBy"),  layout.Add("mRest"),    layout.Add("mFric"),
                 layout.Add("mCollide"),  layout.Add("mFloor")};
         }},
        {DebrisPrograms::kAtlasProgram, FieldVertexText(),
         Text(debris_glsl::kDebrisAtlasFs, debris_glsl::kDebrisAtlasFsSize), &DebrisPrograms::atlas,
         [](DebrisPrograms& p, ffglex::UniformLayout& layout) {
             layout = ffglex::UniformLayout(
                 {{"fxTex", kAtlasFx}, {"prevAtlas", kAtlasPrevious}, {"s0Tex", kAtlasS0}, {"s2Tex", kAtlasS2}});
             p.atlasAspect = layout.Add("aspect");
         }},
        {DebrisPrograms::kPiecesProgram, Text(debris_glsl::kDebrisPiecesVs, debris_glsl::kDebrisPiecesVsSize),
         Text(debris_glsl::kDebrisPiecesFs, debris_glsl::kDebrisPiecesFsSize), &DebrisPrograms::pieces,
         [](DebrisPrograms& p, ffglex::UniformLayout& layout) {
             // Starts from the empty layout the caller passed, so AddLook's samplers are the only
             // ones.
             AddLook(p.piecesUniforms.look, layout);
             p.piecesUniforms.targetSize = layout.Add("targetSize");
         }},
        {DebrisPrograms::kCompositeProgram, tilesVertex,
         Text(debris_glsl::kDebrisCompositeFs, debris_glsl::kDebrisCompositeFsSize), &DebrisPrograms::composite,
         [](DebrisPrograms& p, ffglex::UniformLayout& layout) {
             // This assignment must come before AddLook and AddTiles, which append; made after
             // them, it would erase their samplers and uniforms.
             layout = ffglex::UniformLayout({{"frontTex", kDrawFront},
                                             {"behindTex", kDrawBehind},
                                             {"frontGlowTex", kDrawFrontGlow},
                                             {"behindGlowShadowTex", kDrawBehindGlowShadow}});
             AddLook(p.compositeUniforms.look, layout);
             AddTiles(p.compositeUniforms.tiles, layout);
             p.compositeUniforms.viewportOrigin = layout.Add("viewportOrigin");
         }},
        {DebrisPrograms::kTileMaskProgram, Text(debris_glsl::kDebrisTileMaskVs, debris_glsl::kDebrisTileMaskVsSize),
         Text(debris_glsl::kDebrisTileMaskFs, debris_glsl::kDebrisTileMaskFsSize), &DebrisPrograms::tileMask,
         [](DebrisPrograms& p, ffglex::UniformLayout& layout) {
             AddLook(p.tileMaskUniforms.look, layout);
             p.tileMaskUniforms.targetSize = layout.Add("targetSize");
             p.tileMaskUniforms.tileSize = layout.Add("tileSize");
             p.tileMaskUniforms.maskSize = layout.Add("maskSize");
         }},
        {DebrisPrograms::kClearProgram, tilesVertex,
         Text(debris_glsl::kDebrisClearFs, debris_glsl::kDebrisClearFsSize), &DebrisPrograms::clear,
         [](DebrisPrograms& p, ffglex::UniformLayout& layout) { AddTiles(p.clearUniforms, layout); }},
        {DebrisPrograms::kPlainProgram, tilesVertex,
         Text(debris_glsl::kDebrisPlainFs, debris_glsl::kDebrisPlainFsSize), &DebrisPrograms::plain,
         [](DebrisPrograms& p, ffglex::UniformLayout& layout) {
             // The plain copy reads only the effect and the tile mask, so it takes the effect
             // sampler without the rest of the look.
             layout.AddSampler("fxTex", kDrawFx);
             AddTiles(p.plainUniforms, layout);
         }},
    };
    return specs;
}
// Must equal the number of rows in specs, since every loop below indexes Specs() from 0 up to it.
constexpr int kProgramCount = 7;

}  // namespace

// Sets eleven floats from the frame and its material, then the shape as an int; the program must
// be in use.
void DebrisLookUniforms::Set(const ffglex::Shader& program, const DebrisFrameValues& values) const {
    const DebrisMaterial& m = *values.material;
    const std::pair<ffglex::Uniform, float> floats[] = {
        {aspect, values.aspect}, {lastDt, values.dt},     {time, values.particleTime}, {life, m.mLife},
        {stretch, m.mStretch},   {expand, m.mExpand},     {twinkle, m.mTwinkle},       {additive, m.mAdditive},
        {quant, m.mQuant},       {flutA, m.mFlutA},       {flutW, m.mFlutW}};
    for (const auto& [uniform, value] : floats) program.SetFloat(uniform, value);
    program.SetInt(shape, m.mShape);
}

void DebrisPrograms::StartAll() {
    // Nothing starts before Init has given a builder, or once any program has failed.
    if (builder_ == nullptr || Failed()) return;
    for (int i = 0; i < kProgramCount; ++i) {
        const Spec& spec = Specs()[i];
        // The callback makes a fresh layout, lets the spec fill it and the handles, and passes
        // texts and layout to the builder's background build.
        const bool started = (this->*spec.program).Start([&](ffglex::Shader& program) {
            ffglex::UniformLayout layout;
            spec.layout(*this, layout);
            return builder_->BuildInBackground(program, spec.name, spec.vertex, spec.fragment, layout);
        });
        // A refused start marks every program failed, including those already started, and stops
        // the loop.
        if (!started) return FailAll();
    }
}

// Polls only programs that are linking. A failure fails all and returns true, since nothing is
// left to wait for; with none started, this also returns true.
bool DebrisPrograms::SettleLinks() {
    bool linking = false;
    for (int i = 0; i < kProgramCount; ++i) {
        LateProgram& program = this->*Specs()[i].program;
        if (!program.Linking()) continue;
        const LateProgram::State state = program.Poll();
        if (state == LateProgram::State::kFailed) {
            FailAll();
            return true;
        }
        linking = linking || state == LateProgram::State::kLinking;
    }
    // True when no polled program is still linking.
    return !linking;
}

bool DebrisPrograms::Ready() {
    if (builder_ == nullptr || Failed()) return false;
    bool linkingEarlier = false;
    bool notStarted = false;
    for (int i = 0; i < kProgramCount; ++i) {
        switch ((this->*Specs()[i].program).Poll()) {
            case LateProgram::State::kReady:
                break;
            case LateProgram::State::kLinking:
                linkingEarlier = true;
                break;
            case LateProgram::State::kFailed:
                FailAll();
                return false;
            case LateProgram::State::kNotStarted:
                notStarted = true;
                break;
        }
    }
    // When all have started, the result is ready only if none is still linking, so a frame whose
    // links are unfinished skips debris rather than waiting.
    if (!notStarted) return !linkingEarlier;
    // Some programs had not started. If others were already linking, the result is false without
    // waiting; otherwise only the programs just started are linking, and the loop below waits for
    // them.
    StartAll();
    if (Failed() || linkingEarlier) return false;
    // Only what started now is linking: this first use waits for it.
    for (int i = 0; i < kProgramCount; ++i)
        if ((this->*Specs()[i].program).Wait() == LateProgram::State::kFailed) {
            FailAll();
            return false;
        }
    return true;
}

// One failed program is enough for the whole set to count as failed.
bool DebrisPrograms::Failed() const {
    for (int i = 0; i < kProgramCount; ++i)
        if ((this->*Specs()[i].program).Failed()) return true;
    return false;
}

// Marks every program failed, so Failed stays true for the set.
void DebrisPrograms::FailAll() {
    for (int i = 0; i < kProgramCount; ++i) (this->*Specs()[i].program).Fail();
}

void DebrisPrograms::Release() {
    for (int i = 0; i < kProgramCount; ++i) (this->*Specs()[i].program).Release();
}

// Counts the programs that hold one, from 0 to 7.
int DebrisPrograms::Held() const {
    int held = 0;
    for (int i = 0; i < kProgramCount; ++i) held += (this->*Specs()[i].program).Holds() ? 1 : 0;
    return held;
}

}  // namespace zelto
