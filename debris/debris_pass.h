// Debris: 96 pieces of the effect's picture that break off the performer, fly, bounce and fade
// with one of ten materials. A self-contained pass object: the frame pipeline asks Wanted and
// Prepare before its main pass, draws the effect into ColourTarget, then calls Run, which
// simulates, captures the new pieces' pictures and draws the finished frame.
//
// Sections: controls and decision, Prepare and Release (debris_pass.cpp); simulation and atlas
// (debris_pass.cpp); drawing the pieces and the composite (debris_render.cpp).
#pragma once

#include <cstdint>
#include <string_view>

#include "debris/debris_clock.h"
#include "sdk/multi_target_framebuffer.h"
#include "debris/debris_materials.h"
#include "pass_core/pass_family.h"
#include "pass_core/shared_target_pool.h"
#include "sdk/gl_scopes.h"
#include "sdk/render_target.h"
#include "sdk/screen_quad.h"
#include "sdk/shader.h"
#include "sdk/vertex_array.h"

namespace zelto {

struct DebrisControls {          // filled once per frame by the framework
    float amount = 0.f;          // "Debris"
    int materialOption = 0;      // "Material", rounded half away from zero (0 None, 1 Auto, 2..11)
    float collide = 1.f;         // "Collide"
    float ground = 1.f;          // "Ground"
    float inertia = 1.f;         // "Inertia"
};

// The controls of the frame's, made safe for debris.
DebrisControls DebrisControlsOf(const FrameControls& controls);

struct DebrisInputs {            // this frame's fields and host viewport
    // Current physics field (RGBA16F, 480 x field height): rg the body velocity (x 1.6 = uv/s).
    GLuint physicsField = 0;
    // The current STABILISED mask field, the texture the main pass binds as maskField. Pieces
    // collide where its r (mask) is above 0.5, take the surface normal from the gradient of b
    // (the wide blur, about 12 field texels) and are pushed out harder where g (the soft blur)
    // is deep; spawning looks for the outline in b.
    GLuint maskField = 0;
    // Current motion field (r motion history); 0 when the effect runs no motion field.
    GLuint motionField = 0;
    float frameStepSeconds = 1.f / 60.f;
    int viewportX = 0, viewportY = 0, viewportWidth = 0, viewportHeight = 0;  // host viewport
};

class DebrisPass : public PassFamily {
public:
    // Its programs, by the names a test may replace their text under.
    static constexpr std::string_view kSimulationProgram = "debris simulation";
    static constexpr std::string_view kAtlasProgram = "debris atlas";
    static constexpr std::string_view kPiecesProgram = "debris pieces";
    static constexpr std::string_view kCompositeProgram = "debris composite";
    static constexpr std::string_view kTileMaskProgram = "debris tile mask";
    static constexpr std::string_view kClearProgram = "debris clear";
    static constexpr std::string_view kPlainProgram = "debris plain";

    static constexpr int kPieceCount = 96;
    static constexpr int kStageCount = 4;
    static constexpr int kAtlasWidth = 384;
    static constexpr int kAtlasHeight = 256;
    // The drawing works on tiles of this many pixels a side of the host viewport: it clears and
    // composites the tiles some piece may reach and copies the effect into the others.
    static constexpr int kTileSize = 16;

    DebrisPass() = default;
    DebrisPass(const DebrisPass&) = delete;
    DebrisPass& operator=(const DebrisPass&) = delete;

    // The effect's default material for "Auto" (0..9, clamped), how to build the programs (on
    // first use) and the screen quad every full-screen step draws. No GL call.
    void Init(const FrameworkConfig& config, const PassProgramBuilder& builder, const ffglex::ScreenQuad& quad);

    // "Material" is not "None" and "Debris" is above 0.001.
    static bool Wanted(const DebrisControls& controls);
    // Programs, state, geometry and the colour target for this internal size; true when debris
    // can run this frame. A failed build is remembered until Release; a target or texture that
    // could not be made is tried again on the next call.
    bool Prepare(int internalWidth, int internalHeight);
    // The internal-size RGBA8 target the main pass draws the effect into (after a true Prepare).
    const ffglex::RenderTarget* ColourTarget() const;
    // Simulation, atlas, then the finished frame (effect and pieces) into the framebuffer bound
    // on entry, at the host viewport. Every binding, the viewport and the blend state are
    // restored. Does nothing unless Prepare answered true.
    void Run(const DebrisControls& controls, const DebrisInputs& inputs);
    // GL release: programs, the ten state textures, geometry, accumulation targets, tile mask
    // and the hold on the colour target. Counter, particle time and current set persist.
    void Release() override;
    // Starts linking the programs in the background, ahead of their first use (debris is off
    // at instantiation); Prepare then waits for them without debris.
    void BeginPrograms();
    // Polls the programs linking in the background, so that a finished link is settled (and
    // its shader objects freed) at once; true once none is linking.
    bool SettleLinks() override;

    // ---- As a pass family of the frame pipeline, which calls Prepare(w, h) when it chooses the
    // frame's route: the main pass then draws into ColourTarget.
    bool Init(const PassSetup& setup) override;
    void StartPrograms() override { BeginPrograms(); }
    bool Prepare(const FrameState& state) override { return state.route == MainRoute::kDebris; }
    void Run(FrameState& state) override;
    int ProgramsHeld() const override;

    // Read-only, for tests and diagnostics.
    std::uint32_t Counter() const { return clock_.counter; }
    float ParticleTime() const { return clock_.particleTime; }
    int CurrentSet() const { return set_; }
    int PreparedWidth() const { return width_; }
    int PreparedHeight() const { return height_; }
    bool Failed() const { return failed_; }
    int AutoMaterial() const { return autoMaterial_; }
    GLuint StageTexture(int set, int stage) const { return stages_[set][stage].Texture(); }
    GLuint AtlasTexture(int set) const { return atlases_[set].Texture(); }
    int AccumulationWidth() const { return accumulation_[0].Width(); }
    int AccumulationHeight() const { return accumulation_[0].Height(); }
    // The tile mask of the last frame drawn: one RGBA8 texel per tile, r 255 where a piece may draw.
    GLuint TileMaskTexture() const { return tileMask_.Texture(); }
    int TileColumns() const { return tileMask_.Width(); }
    int TileRows() const { return tileMask_.Height(); }

private:
    // The uniforms of one frame, from the controls made safe.
    struct FrameValues {
        const DebrisMaterial* material = nullptr;
        float amount = 0.f;
        float collide = 1.f;
        float ground = 1.f;
        float inertia = 1.f;
        float dt = 1.f / 60.f;
        float seed = 1.f;
        float aspect = 1.7778f;
    };

    // simulation, atlas, pieces, composite, tile mask, clear, plain
    static constexpr int kProgramCount = 7;
    bool ProgramsReady() const;
    ffglex::Shader& Program(int index);
    const ffglex::Shader& Program(int index) const;
    // Builds one of the four programs, at once or in the background.
    bool StartProgram(int index, bool background);
    void ReleasePrograms();
    bool StatePresent() const;
    bool CreateState();
    void ReleaseState();
    FrameValues MakeFrameValues(const DebrisControls& controls, float frameStepSeconds) const;
    void Simulate(const FrameValues& values, const DebrisInputs& inputs, int cur, int nxt);
    void CaptureAtlas(const FrameValues& values, int cur, int nxt);

    // Drawing (debris_render.cpp).
    bool ResizeAccumulation(int width, int height);
    void ReleaseAccumulation();
    void MarkTiles(const FrameValues& values, int width, int height);
    void ClearMarkedTiles(int width, int height);
    void AccumulatePieces(const FrameValues& values, int width, int height);
    void Composite(const FrameValues& values, const DebrisInputs& inputs, bool havePieces);
    // One square per tile of a width x height target, those the tile mask selects (kTile*).
    void DrawTiles(const ffglex::Shader& program, int select, int width, int height);
    // The colour target, the new atlas and state on their units, and the drawing's uniforms.
    void BindLook(const ffglex::Shader& program, ffglex::ScopedTextureUnits& units, const FrameValues& values);
    static ffglex::UniformLayout LookLayout();

    int autoMaterial_ = 0;
    const PassProgramBuilder* builder_ = nullptr;
    const ffglex::ScreenQuad* quad_ = nullptr;
    DebrisClock clock_;
    int set_ = 0;                // the state set holding the current state
    int width_ = 0;              // internal size last prepared
    int height_ = 0;
    bool failed_ = false;        // a program failed to build; not retried until Release

    ffglex::Shader simulation_;
    ffglex::Shader atlas_;
    ffglex::Shader pieces_;
    ffglex::Shader composite_;
    ffglex::Shader tileMaskProgram_;
    ffglex::Shader clear_;
    ffglex::Shader plain_;

    // Two sets of four 96 x 1 RGBA32F stage textures and a 384 x 256 RGBA8 atlas; the
    // simulation writes a set's four stages at once through its multi-target framebuffer.
    ffglex::RenderTarget stages_[2][kStageCount];
    ffglex::RenderTarget atlases_[2];
    ffglex::MultiTargetFramebuffer stageFramebuffers_[2];
    ffglex::VertexArray pieceVertexArray_;  // attribute-less: the squares come from gl_VertexID

    // Host-viewport-size float targets the pieces accumulate into: front layer, behind layer,
    // front glow, behind glow with the floor shadow in alpha.
    static constexpr int kAccumulationCount = 4;
    ffglex::RenderTarget accumulation_[kAccumulationCount];
    ffglex::MultiTargetFramebuffer accumulationFramebuffer_;
    // One texel per kTileSize x kTileSize tile of the accumulation targets (rounded up), marked
    // each frame where some square of the accumulation may draw.
    ffglex::RenderTarget tileMask_;

    SharedTargetPool::Handle colourTarget_ = nullptr;
};

}  // namespace zelto
