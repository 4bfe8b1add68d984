// An ISF shader as a ZeltoFX effect. Its parameters are the shader's inputs (in its order)
// followed by the framework's; an audioFFT input is an FFT buffer parameter whose bins the
// shader samples as a one-row image. Every pass but the last renders into its target after the
// analysis fields; the last pass is the framework's main program, so inertia, 3D relief,
// motion reveal, debris and render scale apply to it. A filter needs one video input
// (inputImage), a transition two (startImage, endImage), a generator none; every further image
// input of the shader is one more video input the host may feed (transparent black when not).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "effects/isf/isf_clock.h"
#include "effects/isf/isf_fft_textures.h"
#include "effects/isf/isf_pass_targets.h"
#include "effects/isf/isf_shader.h"
#include "effects/isf/isf_straight_inputs.h"
#include "effects/isf/isf_uniforms.h"
#include "framework/fx_base.h"
#include "sdk/gl_scopes.h"
#include "sdk/texture.h"

namespace zelto {

// The program texts the effect compiles for a shader.
struct IsfProgramTexts {
    std::string vertex;        // of every pass
    std::string passFragment;  // the passes before the last
    std::string mainFragment;  // the last pass: the framework's main program
};

class IsfEffect : public FXBase {
public:
    explicit IsfEffect(std::shared_ptr<const IsfShader> shader);

    // Checks that this GPU samples the images the shader needs, and sends the driver's reason
    // for a program it refuses to the host's log.
    ffgl::Value InitGL(const ffgl::Viewport& viewport) override;
    ffgl::Value InitGLResources() override;
    ffgl::Value RenderFrame(const ffgl::ProcessFrame& frame) override;
    void ReleaseGLResources() override;
    ffgl::Value SetFloatParameter(unsigned index, float value) override;

    const IsfShader& Shader() const { return *isf_; }
    // Made without a GL context, for tools that check a shader before they write a plugin: the
    // program texts, and the first input whose name (or a host parameter made from it) one of
    // the framework's controls also has, empty when none (hosts tell parameters apart by name,
    // and the two would meet as one GLSL name).
    IsfProgramTexts ComposedTexts() const;
    std::string InputNamedLikeAControl() const;
    // The fragment text the earlier passes compile (the SDK header, the parameter uniforms and
    // the translated shader), for tools that check it.
    std::string IsfPassText() const;
    // The same text giving the host's colour (premultiplied), for drawing the shader alone.
    std::string IsfAloneText() const;
    // The translation's uniforms in the effect layout, once GL is initialised.
    const IsfUniforms& ShaderUniforms() const { return uniforms_; }
    // The translation's uniforms for `pass` on `program` (built with EffectLayout(), in use):
    // RENDERSIZE, the coordinate scale, the clock, PASSINDEX and every input's value.
    void SendShaderUniforms(const ffglex::Shader& program, int pass, float renderWidth, float renderHeight,
                            float coordScaleX, float coordScaleY) const;
    // Every input's value to its uniform on `program` (built with EffectLayout(), in use).
    void SendInputValues(const ffglex::Shader& program) const;
    // The straight copy of host input `index` that this frame's shader read; 0 when it read the
    // picture itself or none.
    GLuint StraightInput(int index) const { return straightInputs_.Texture(index); }
    const IsfPassTargets& Targets() const { return targets_; }

protected:
    void AddEffectUniforms(ffglex::UniformLayout& layout) override;
    void AfterFields(const FrameState& state) override;
    void BeforeMainDraw(const ffglex::Shader& program, const FrameState& state) override;
    void AfterMainDraw(const FrameState& state) override;
    // A generator analyses a transparent picture; a filter or transition without its inputs
    // fails the frame.
    const ffgl::TextureInfo* StandInInput() const override { return GetMinInputs() == 0 ? &standIn_ : nullptr; }
    // A shader reads no analysis field: they run only while a framework feature uses them.
    bool FieldsWanted(const FrameFeatures& features) const override;

private:
    // Whether this GPU samples as many images in one program as the last pass needs (else the
    // host's log says so).
    bool ImagesFitThisGpu() const;
    bool NeedsPassProgram() const;
    bool CreateImportedTextures();
    void ReadInputValues();
    // The host's video input `index` this frame, or the transparent stand-in when it has none.
    const ffgl::TextureInfo& HostInput(const FrameState& state, int index) const;
    bool SizeTargets(const FrameContext& frame);
    // Whether every pass of this frame renders at the picture's size.
    bool EveryPassAtSize(const ffgl::TextureInfo& picture) const;
    void RunPass(int pass, const FrameContext& frame);
    // The shader's images on their units, their sizes and picture parts on `program` (in use).
    void BindImages(const ffglex::Shader& program, ffglex::ScopedTextureUnits& units) const;

    std::shared_ptr<const IsfShader> isf_;
    IsfUniforms uniforms_;
    ffglex::Shader passProgram_;
    IsfPassTargets targets_;
    std::vector<ffglex::Texture> importedTextures_;  // one per IMPORTED image, in the document's order
    IsfFftTextures fftTextures_;  // the audioFFT inputs' bins
    IsfStraightInputs straightInputs_;  // the host's pictures as the shader reads them
    // Per host input: this frame's picture (null: not fed), whether the shader reads the picture
    // itself rather than its straight copy, and whether it reads it only at its own pixel.
    std::vector<const ffgl::TextureInfo*> fedPictures_;
    std::vector<const ffgl::TextureInfo*> picturesToCopy_;
    std::vector<char> hostPictureRead_;
    std::vector<char> readAtPixelOnly_;
    std::vector<isf::PassSize> passSizes_;  // this frame's
    ffglex::Texture standInTexture_;  // 1x1 transparent black: a generator's input
    ffgl::TextureInfo standIn_{1, 1, 1, 1, 0};
    const ffgl::ProcessFrame* frameInputs_ = nullptr;  // the host's inputs, during RenderFrame only
    IsfClock isfClock_;
    std::vector<double> inputValues_;   // one per document input, for the pass sizes
    std::vector<int> inputFirstParams_;  // per translation input uniform: its first parameter
    std::vector<int> eventParams_;      // parameter indices of event inputs
    std::vector<char> eventPending_;    // pressed since the last frame, per event parameter
    std::vector<char> eventNow_;        // true for this frame only
    bool targetsReady_ = false;
    std::optional<ffglex::ScopedTextureUnits> mainUnits_;  // the main pass's images
};

}  // namespace zelto
