/*
 * Copies each frame's host pictures into float pool targets through a small program, so the shader
 * samples straight colour. Init sizes the per-input tables and compiles the copy program. Copy
 * must run each frame before Texture: it clears every copied flag first and sets one only after
 * that picture's draw. Release frees the program and the targets.
 */
#include "effects/isf/isf_straight_inputs.h"

#include "pass_core/pass_program.h"
#include "pass_core/texture_units.h"
#include "isf_glsl.h"
#include "sdk/gl_scopes.h"

namespace zelto {
namespace {

// Pool slots of their own: the float targets of one size that one frame holds at once.
constexpr int kFirstSlot = 64;

}  // namespace

bool IsfStraightInputs::Init(int inputCount) {
    targets_.assign(static_cast<std::size_t>(inputCount), nullptr);
    copied_.assign(static_cast<std::size_t>(inputCount), 0);
    // With no inputs there is nothing to copy, so no program is compiled.
    if (inputCount == 0) return true;
    ffglex::UniformLayout layout({{"picture", units::kPassInput0}});
    pictureMaxUV_ = layout.Add("pictureMaxUV");
    return program_.Compile(FieldVertexText(), {glsl::kIsfStraight, glsl::kIsfStraightSize}, layout);
}

bool IsfStraightInputs::Copy(const std::vector<const ffgl::TextureInfo*>& pictures, const ffglex::ScreenQuad& quad) {
    bool complete = true;
    for (std::size_t i = 0; i < targets_.size(); ++i) {
        const ffgl::TextureInfo* picture = i < pictures.size() ? pictures[i] : nullptr;
        // Cleared before any skip, so a picture missing this frame gives 0 from Texture rather
        // than last frame's copy.
        copied_[i] = 0;
        if (picture == nullptr || picture->width == 0 || picture->height == 0) continue;
        const int width = static_cast<int>(picture->width), height = static_cast<int>(picture->height);
        // Each input takes slot kFirstSlot plus its index, so input 2 takes slot 66; a failed
        // acquire marks the frame incomplete, but later inputs are still copied.
        if (!SharedTargetPool::Acquire(targets_[i], width, height, GL_RGBA32F, kFirstSlot + static_cast<int>(i))) {
            complete = false;
            continue;
        }
        const ffglex::RenderTarget* target = SharedTargetPool::Target(targets_[i]);
        ffglex::ScopedFramebuffer framebuffer(target->Framebuffer());
        ffglex::ScopedViewport viewport(0, 0, width, height);
        ffglex::ScopedProgram use(program_.Program());
        ffglex::ScopedTextureUnits units;
        units.Bind(units::kPassInput0, picture->handle);
        // A 1280-wide picture in a 2048-wide hardware texture gives maxU 0.625; a hardware size of
        // zero falls back to 1.
        const float maxU = picture->hardwareWidth > 0 ? static_cast<float>(width) / picture->hardwareWidth : 1.f;
        const float maxV = picture->hardwareHeight > 0 ? static_cast<float>(height) / picture->hardwareHeight : 1.f;
        program_.SetVec2(pictureMaxUV_, maxU, maxV);
        quad.Draw();
        copied_[i] = 1;
    }
    return complete;
}

GLuint IsfStraightInputs::Texture(int index) const {
    const auto i = static_cast<std::size_t>(index);
    if (i >= targets_.size() || !copied_[i]) return 0;
    const ffglex::RenderTarget* target = SharedTargetPool::Target(targets_[i]);
    return target != nullptr ? target->Texture() : 0;
}

void IsfStraightInputs::Release() {
    program_.Release();
    for (SharedTargetPool::Handle& target : targets_) SharedTargetPool::Release(target);
    copied_.assign(copied_.size(), 0);
}

}  // namespace zelto
