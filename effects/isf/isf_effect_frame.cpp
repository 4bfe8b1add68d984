// The ISF effect's frame: the shader's clock, events and input values for the frame, the passes
// before the last into their targets (after the analysis fields), and the uniforms and images
// of the main program, which the framework draws as the last pass.
#include "effects/isf/isf_effect.h"

#include <algorithm>
#include <cmath>

#include "pass_core/texture_units.h"

namespace zelto {

using isf::HostParameterKind;
using isf::ImageSource;

ffgl::Value IsfEffect::RenderFrame(const ffgl::ProcessFrame& frame) {
    // The kind's own pictures must all be there (the framework checks the first); a further
    // image the host does not feed reads transparent black.
    for (int i = 1; i < static_cast<int>(GetMinInputs()); ++i)
        if (static_cast<int>(frame.inputCount) <= i || frame.inputs == nullptr || frame.inputs[i] == nullptr)
            return ffgl::kFailure;
    frameInputs_ = &frame;
    isfClock_.Advance(HostTime());
    for (std::size_t i = 0; i < eventParams_.size(); ++i) {
        eventNow_[i] = eventPending_[i];
        eventPending_[i] = 0;
    }
    ReadInputValues();
    fftTextures_.Update();
    const ffgl::Value result = FXBase::RenderFrame(frame);
    frameInputs_ = nullptr;
    return result;
}

const ffgl::TextureInfo& IsfEffect::HostInput(const FrameState& state, int index) const {
    // Input 0 is what the framework chose for the frame (the host's, or the stand-in).
    if (index == 0) return state.frame.hostInput != nullptr ? *state.frame.hostInput : standIn_;
    const ffgl::ProcessFrame* frame = frameInputs_;
    if (frame == nullptr || frame->inputs == nullptr || index >= static_cast<int>(frame->inputCount) ||
        frame->inputs[index] == nullptr)
        return standIn_;
    return *frame->inputs[index];
}

void IsfEffect::ReadInputValues() {
    const isf::Document& document = isf_->document;
    for (std::size_t i = 0; i < isf_->parameters.size(); ++i) {
        const isf::HostParameter& parameter = isf_->parameters[i];
        if (parameter.component != 0) continue;
        const isf::Input& input = document.inputs[static_cast<std::size_t>(parameter.inputIndex)];
        double value = ParamAt(static_cast<unsigned>(i))->GetValue();
        if (parameter.kind == HostParameterKind::Option) {
            const auto index = static_cast<std::size_t>(std::max(0.0, std::trunc(value)));
            if (index < input.values.size()) value = input.values[index];
        }
        inputValues_[static_cast<std::size_t>(parameter.inputIndex)] = value;
    }
}

bool IsfEffect::SizeTargets(const FrameContext& frame) {
    for (std::size_t pass = 0; pass < passSizes_.size(); ++pass) {
        const isf::PassSize size =
            isf_->sizer.Evaluate(static_cast<int>(pass), frame.internalWidth, frame.internalHeight, inputValues_);
        passSizes_[pass] = size;
        if (!targets_.Ensure(static_cast<int>(pass), size.width, size.height)) return false;
    }
    return true;
}

bool IsfEffect::EveryPassAtSize(const ffgl::TextureInfo& picture) const {
    for (const isf::PassSize& size : passSizes_)
        if (size.width != static_cast<int>(picture.width) || size.height != static_cast<int>(picture.height)) return false;
    return true;
}

void IsfEffect::AfterFields(const FrameState& state) {
    const FrameContext& frame = state.frame;
    targetsReady_ = SizeTargets(frame);
    // A picture read only at each pixel where every pass has its size is read texel for texel:
    // the shader makes each texel straight itself, and the copy's pass is saved. Inertia moves
    // the coordinate between texels.
    const bool displaced = state.features.inertiaDisplaces;
    for (std::size_t i = 0; i < fedPictures_.size(); ++i) {
        const ffgl::TextureInfo& picture = HostInput(state, static_cast<int>(i));
        const bool fed = &picture != &standIn_;
        fedPictures_[i] = fed ? &picture : nullptr;
        hostPictureRead_[i] = fed && readAtPixelOnly_[i] && targetsReady_ && !displaced && EveryPassAtSize(picture);
        picturesToCopy_[i] = fed && !hostPictureRead_[i] ? &picture : nullptr;
    }
    straightInputs_.Copy(picturesToCopy_, quad_);
    if (!targetsReady_ || !passProgram_.IsReady()) return;
    // A last pass with a TARGET renders there too; the main program then draws the same pass
    // from the same inputs for the screen.
    for (int pass = 0; pass <= isf_->LastPass(); ++pass)
        if (targets_.WriteTarget(pass) != nullptr) RunPass(pass, frame);
}

void IsfEffect::RunPass(int pass, const FrameContext& frame) {
    const ffglex::RenderTarget* target = targets_.WriteTarget(pass);
    ffglex::ScopedFramebuffer framebuffer(target->Framebuffer());
    ffglex::ScopedViewport viewport(0, 0, target->Width(), target->Height());
    ffglex::ScopedProgram use(passProgram_.Program());
    ffglex::ScopedTextureUnits units;
    SendDefaultUniforms(passProgram_);
    SendParams(passProgram_);
    units.Bind(units::kInput, frame.inputTexture);
    passProgram_.SetVec2(Pipeline().FrameInputs().maxUV, 1.f, 1.f);
    SendShaderUniforms(passProgram_, pass, static_cast<float>(target->Width()), static_cast<float>(target->Height()),
                       1.f, 1.f);
    BindImages(passProgram_, units);
    quad_.Draw();
    // The last pass's target becomes the one read only after the main program drew.
    if (pass != isf_->LastPass()) targets_.Written(pass);
}

void IsfEffect::SendShaderUniforms(const ffglex::Shader& program, int pass, float renderWidth, float renderHeight,
                                   float coordScaleX, float coordScaleY) const {
    const IsfTimes& times = isfClock_.Now();
    program.SetVec2(uniforms_.renderSize, renderWidth, renderHeight);
    program.SetVec2(uniforms_.coordScale, coordScaleX, coordScaleY);
    program.SetFloat(uniforms_.time, times.time);
    program.SetFloat(uniforms_.timeDelta, times.timeDelta);
    program.SetInt(uniforms_.frameIndex, times.frameIndex);
    program.SetVec4(uniforms_.date, times.date[0], times.date[1], times.date[2], times.date[3]);
    program.SetInt(uniforms_.passIndex, pass);
    SendInputValues(program);
}

void IsfEffect::SendInputValues(const ffglex::Shader& program) const {
    const auto& inputs = isf_->translation.inputs;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const ffglex::Uniform location = uniforms_.inputs[i];
        const int first = inputFirstParams_[i];
        const isf::Input& input = isf_->document.inputs[static_cast<std::size_t>(inputs[i].inputIndex)];
        auto value = [this, first](int component) { return ParamAt(static_cast<unsigned>(first + component))->GetValue(); };
        switch (input.type) {
            case isf::InputType::Bool: program.SetInt(location, value(0) > 0.5f ? 1 : 0); break;
            case isf::InputType::Event: {
                // A press shows for exactly the frame after it.
                int pressed = 0;
                for (std::size_t e = 0; e < eventParams_.size(); ++e)
                    if (eventParams_[e] == first) pressed = eventNow_[e];
                program.SetInt(location, pressed);
                break;
            }
            case isf::InputType::Long:
                program.SetInt(location, static_cast<int>(inputValues_[static_cast<std::size_t>(inputs[i].inputIndex)]));
                break;
            case isf::InputType::Point2D: program.SetVec2(location, value(0), value(1)); break;
            case isf::InputType::Color: program.SetVec4(location, value(0), value(1), value(2), value(3)); break;
            default: program.SetFloat(location, value(0)); break;
        }
    }
}

void IsfEffect::BindImages(const ffglex::Shader& program, ffglex::ScopedTextureUnits& units) const {
    const auto& images = isf_->translation.images;
    for (std::size_t i = 0; i < images.size(); ++i) {
        const isf::ImageBinding& image = images[i];
        GLuint texture = 0;
        float width = 0.f, height = 0.f, maxU = 1.f, maxV = 1.f;
        bool hostPicture = false;
        switch (image.source) {
            case ImageSource::HostInput: {
                // The picture itself, its straight copy, or the transparent stand-in when the host
                // fed none.
                const auto input = static_cast<std::size_t>(image.index);
                const ffgl::TextureInfo* picture = fedPictures_[input];
                hostPicture = picture != nullptr && hostPictureRead_[input];
                texture = hostPicture ? picture->handle : straightInputs_.Texture(image.index);
                if (texture == 0) {
                    picture = &standIn_;
                    texture = standIn_.handle;
                }
                width = static_cast<float>(picture->width);
                height = static_cast<float>(picture->height);
                if (hostPicture) {
                    maxU = width / static_cast<float>(std::max(picture->hardwareWidth, 1u));
                    maxV = height / static_cast<float>(std::max(picture->hardwareHeight, 1u));
                }
                break;
            }
            case ImageSource::PassTarget:
                texture = targets_.ReadTexture(image.index);
                width = static_cast<float>(targets_.Width(image.index));
                height = static_cast<float>(targets_.Height(image.index));
                break;
            case ImageSource::Imported: {
                const auto index = static_cast<std::size_t>(image.index);
                texture = importedTextures_[index].Name();
                width = static_cast<float>(isf_->document.imported[index].width);
                height = static_cast<float>(isf_->document.imported[index].height);
                break;
            }
            case ImageSource::AudioFFT:
                texture = fftTextures_.Texture(image.index);
                width = static_cast<float>(fftTextures_.Bins(image.index));
                height = 1.f;
                break;
        }
        const IsfUniforms::Image& indices = uniforms_.images[i];
        program.SetVec2(indices.size, width, height);
        program.SetVec2(indices.maxUV, maxU, maxV);
        program.SetInt(indices.hostPicture, hostPicture ? 1 : 0);
        if (indices.unit >= 0) units.Bind(indices.unit, texture);
    }
}

namespace {

// Transparent black over the viewport (the scissor test limits the clear to it), leaving the
// scissor and clear state as they were.
void ClearViewport() {
    GLint viewport[4] = {0, 0, 0, 0};
    GLint scissorBox[4] = {0, 0, 0, 0};
    GLfloat clearColor[4] = {0.f, 0.f, 0.f, 0.f};
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetIntegerv(GL_SCISSOR_BOX, scissorBox);
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColor);
    const GLboolean scissorOn = glIsEnabled(GL_SCISSOR_TEST);
    glEnable(GL_SCISSOR_TEST);
    glScissor(viewport[0], viewport[1], viewport[2], viewport[3]);
    glClearColor(0.f, 0.f, 0.f, 0.f);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(clearColor[0], clearColor[1], clearColor[2], clearColor[3]);
    glScissor(scissorBox[0], scissorBox[1], scissorBox[2], scissorBox[3]);
    if (scissorOn == GL_FALSE) glDisable(GL_SCISSOR_TEST);
}

}  // namespace

void IsfEffect::BeforeMainDraw(const ffglex::Shader& program, const FrameState& state) {
    const FrameContext& frame = state.frame;
    // A vertex shader of the shader's own may leave part of the picture undrawn: as in ISF
    // hosts, that part is transparent, not what the host's framebuffer held.
    if (!isf_->translation.vertexSource.empty()) ClearViewport();
    mainUnits_.emplace();
    SendShaderUniforms(program, isf_->LastPass(), static_cast<float>(frame.internalWidth),
                       static_cast<float>(frame.internalHeight), frame.maxU, frame.maxV);
    BindImages(program, *mainUnits_);
}

void IsfEffect::AfterMainDraw(const FrameState&) {
    mainUnits_.reset();
    const int last = isf_->LastPass();
    if (targetsReady_ && targets_.WriteTarget(last) != nullptr) targets_.Written(last);
}

}  // namespace zelto
