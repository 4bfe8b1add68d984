// The main pass: the choice of target (the debris colour target, a scaled target from the
// shared pool, or the host's framebuffer), the effect's main program drawn there with every
// framework input bound, and the blit that upscales a scaled target.
#pragma once

#include "frame/frame_context.h"
#include "frame/framework_config.h"
#include "frame/pass_program.h"
#include "frame/shared_target_pool.h"
#include "framework/effect_uniforms.h"
#include "framework/memory_passes.h"
#include "sdk/gl_scopes.h"
#include "sdk/render_target.h"
#include "sdk/screen_quad.h"
#include "sdk/shader.h"

namespace zelto {

// Where the main program draws this frame.
enum class MainRoute { kDirect, kScaled, kDebris };

// The effect's hooks around the main draw.
class MainDrawHooks {
public:
    virtual ~MainDrawHooks() = default;
    virtual void BeforeDraw(const ffglex::Shader& program) = 0;
    virtual void AfterDraw() = 0;
};

// The main program's inputs from the fields stage.
struct MainPassInputs {
    FieldTextures fields;
    GLuint inertiaField = 0;  // for big outputs
    GLuint revealField = 0;   // 0 when no reveal field exists
    const MemoryPasses* memory = nullptr;  // what the effect's memory passes made, if any
};

class MainPass {
public:
    void Init(const FrameworkConfig& config, const PassProgramBuilder& builder, const ffglex::ScreenQuad& quad);
    // Scaled route's target: below render scale 0.999, the blit program (built on first use,
    // a failure remembered) and a pool target at the internal size. False renders directly.
    bool PrepareScaled(const FrameContext& frame);
    // Draws `mainProgram` into `offscreen` (cleared first, at its size) or, when null, into
    // the framebuffer the host bound, at its viewport.
    void Draw(const FrameContext& frame, const ffglex::Shader& mainProgram, const MainPassInputs& inputs,
              const ffglex::RenderTarget* offscreen, MainDrawHooks& hooks) const;
    // The scaled target upscaled into the host's framebuffer at the host viewport.
    void Blit(const FrameContext& frame);
    void Release();

    const ffglex::RenderTarget* ScaledTarget() const { return SharedTargetPool::Target(scaledTarget_); }
    SharedTargetPool::Handle ScaledTargetHandle() const { return scaledTarget_; }
    int ScaledWidth() const { return scaledWidth_; }
    int ScaledHeight() const { return scaledHeight_; }
    bool BlitFailed() const { return blitFailed_; }
    bool BlitProgramReady() const { return blitProgram_.IsReady(); }

private:
    const FrameworkConfig* config_ = nullptr;
    const PassProgramBuilder* builder_ = nullptr;
    const ffglex::ScreenQuad* quad_ = nullptr;
    ffglex::Shader blitProgram_;
    bool blitFailed_ = false;
    SharedTargetPool::Handle scaledTarget_ = nullptr;
    int scaledWidth_ = 0;
    int scaledHeight_ = 0;
};

}  // namespace zelto
