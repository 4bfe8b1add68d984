/*
 * Keeps the debris state in two sets of textures and advances it one frame at a time by ping-pong.
 * Run draws the simulation program from the set that set_ names into the other set's four stage
 * targets, then draws the atlas program into the other atlas, and only then flips set_. Prepare
 * must succeed before Run, because both draws target textures and framebuffers it creates. Release
 * frees them but leaves set_ as it is, and Current and Inspect return texture names of the set
 * that set_ points at.
 */
#include "debris/debris_simulation.h"

#include <utility>

#include "debris/debris_texture_units.h"
#include "sdk/gl_scopes.h"

namespace zelto {

using namespace units::debris;
using debris_constants::kPieceCount;

// Checks only set 1. Prepare creates set 1 last and releases everything on any failure, so set 1
// being present means set 0 is too.
bool DebrisSimulation::Present() const { return atlases_[1].Present() && stageFramebuffers_[1].Present(); }

bool DebrisSimulation::Prepare() {
    // Existing targets are kept as they are, so a repeated Prepare does not reset pieces in
    // flight.
    if (Present()) return true;
    // Frees any targets that are left over, so every Create below starts from nothing.
    Release();
    bool ok = true;
    // The `&& ok` conditions stop the loops at the first failed creation.
    for (int set = 0; set < 2 && ok; ++set) {
        GLuint textures[kStageCount] = {};
        for (int stage = 0; stage < kStageCount && ok; ++stage) {
            // One texel per piece: texel x of each stage holds part of piece x's state, in 32-bit
            // floats.
            ok = stages_[set][stage].Create(kPieceCount, 1, GL_RGBA32F);
            textures[stage] = stages_[set][stage].Texture();
        }
        // The framebuffer takes the four stage textures as its colour targets, so it is made only
        // after all four exist.
        ok = ok && atlases_[set].Create(kAtlasWidth, kAtlasHeight, GL_RGBA8) &&
             stageFramebuffers_[set].Create(textures, kStageCount);
    }
    // Any failure drops everything made so far, so Present never sees a half-built pair.
    if (!ok) {
        Release();
        return false;
    }
    // All-zero state is 96 dead pieces. Each clear sets and restores its own viewport.
    for (auto& set : stages_)
        for (const ffglex::RenderTarget& stage : set) stage.Clear();
    // Clearing the atlases means the first capture reads zeros through kAtlasPrevious.
    for (const ffglex::RenderTarget& atlas : atlases_) atlas.Clear();
    return true;
}

// Touches neither clock_ nor set_, so after a new Prepare the same set index is current again.
void DebrisSimulation::Release() {
    for (auto& set : stages_)
        for (ffglex::RenderTarget& stage : set) stage.Release();
    for (ffglex::RenderTarget& atlas : atlases_) atlas.Release();
    for (ffglex::MultiTargetFramebuffer& framebuffer : stageFramebuffers_) framebuffer.Release();
}

void DebrisSimulation::Run(const DebrisPrograms& programs, const DebrisFrameValues& values, const FrameOutputs& fields,
                           GLuint effect, const ffglex::ScreenQuad& quad) {
    const int cur = set_;
    // Maps 0 to 1 and 1 to 0.
    const int nxt = 1 - cur;
    Simulate(programs, values, fields, effect, quad, cur, nxt);
    // Must follow Simulate, because the capture reads the stages of nxt that Simulate has just
    // written.
    CaptureAtlas(programs, values, effect, quad, cur, nxt);
    // Flipped last, so that Current returns the new state and the next Run reads it.
    set_ = nxt;
}

void DebrisSimulation::Simulate(const DebrisPrograms& programs, const DebrisFrameValues& values,
                                const FrameOutputs& fields, GLuint effect, const ffglex::ScreenQuad& quad, int cur,
                                int nxt) {
    const ffglex::Shader& s = programs.simulation.Shader();
    const DebrisPrograms::SimulationUniforms& u = programs.simulationUniforms;
    // Writes only the other set, so no texture is sampled and rendered to in the same draw.
    ffglex::ScopedFramebuffer target(stageFramebuffers_[nxt].Framebuffer());
    // kPieceCount x 1 viewport: each fragment of the quad is one piece.
    ffglex::ScopedViewport viewport(0, 0, kPieceCount, 1);
    ffglex::ScopedProgram program(s.Program());
    ffglex::ScopedTextureUnits units;
    const bool useMotion = fields.motionField.Present();
    units.Bind(kSimFx, effect);
    units.Bind(kSimS0, stages_[cur][0].Texture());
    units.Bind(kSimS1, stages_[cur][1].Texture());
    units.Bind(kSimS2, stages_[cur][2].Texture());
    units.Bind(kSimS3, stages_[cur][3].Texture());
    units.Bind(kSimPhysics, fields.physicsField.texture);
    units.Bind(kSimField, fields.maskField.texture);
    // Without a motion field the mask texture fills the unit so the sampler still has a texture;
    // the useMotion uniform of 0 set below tells the shader to ignore it.
    units.Bind(kSimMotion, useMotion ? fields.motionField.texture : fields.maskField.texture);
    // values.material must be non-null.
    const DebrisMaterial& m = *values.material;
    const std::pair<ffglex::Uniform, float> floats[] = {
        {u.useMotion, useMotion ? 1.f : 0.f},
        {u.dt, values.dt},
        {u.amount, values.amount},
        {u.inertia, values.inertia},
        {u.seed, values.seed},
        {u.aspect, values.aspect},
        {u.g, m.mG},
        {u.tau, m.mTau},
        {u.inherit, m.mInherit},
        {u.pop, m.mPop},
        {u.spin, m.mSpin},
        {u.life, m.mLife},
        {u.sizeMin, m.mSizeMin},
        {u.sizeMax, m.mSizeMax},
        {u.spawn, m.mSpawn},
        {u.drip, m.mDrip},
        {u.turb, m.mTurb},
        {u.sizeBy, m.mSizeBy},
        {u.rest, m.mRest},
        {u.fric, m.mFric},
        {u.collide, m.mCollide * values.collide},
        {u.floor, values.ground}};
    // The values are set while ScopedProgram has the simulation program bound.
    for (const auto& [uniform, value] : floats) s.SetFloat(uniform, value);
    quad.Draw();
}

void DebrisSimulation::CaptureAtlas(const DebrisPrograms& programs, const DebrisFrameValues& values, GLuint effect,
                                    const ffglex::ScreenQuad& quad, int cur, int nxt) {
    const ffglex::Shader& atlas = programs.atlas.Shader();
    ffglex::ScopedFramebuffer target(atlases_[nxt].Framebuffer());
    ffglex::ScopedViewport viewport(0, 0, kAtlasWidth, kAtlasHeight);
    ffglex::ScopedProgram program(atlas.Program());
    ffglex::ScopedTextureUnits units;
    units.Bind(kAtlasFx, effect);
    units.Bind(kAtlasPrevious, atlases_[cur].Texture());
    // Reads stages 0 and 2 of nxt, the state written this frame, and the old atlas of cur. It
    // writes the atlas of nxt.
    units.Bind(kAtlasS0, stages_[nxt][0].Texture());
    units.Bind(kAtlasS2, stages_[nxt][2].Texture());
    atlas.SetFloat(programs.atlasAspect, values.aspect);
    quad.Draw();
}

DebrisState DebrisSimulation::Current() const {
    DebrisState state;
    // After Run this is the set that was just written.
    for (int stage = 0; stage < kStageCount; ++stage) state.stages[stage] = stages_[set_][stage].Texture();
    state.atlas = atlases_[set_].Texture();
    return state;
}

void DebrisSimulation::Inspect(DebrisInspection& inspection) const {
    inspection.counter = clock_.counter;
    inspection.particleTime = clock_.particleTime;
    inspection.currentSet = set_;
    // Reports both sets, not only the current one.
    for (int set = 0; set < 2; ++set) {
        for (int stage = 0; stage < kStageCount; ++stage) inspection.stageTextures[set][stage] = stages_[set][stage].Texture();
        inspection.atlasTextures[set] = atlases_[set].Texture();
    }
}

}  // namespace zelto
