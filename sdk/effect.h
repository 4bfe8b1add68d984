// The plugin base that effects build on: it holds the main program composed from the
// parameter declarations and the effect's fragment text, the full-screen quad and the frame
// clock, and turns the host's GL requests into InitGLResources, RenderFrame and
// ReleaseGLResources.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "sdk/frame_clock.h"
#include "sdk/plugin.h"
#include "sdk/screen_quad.h"
#include "sdk/shader.h"

namespace ffglqs {

// The SDK's standard uniforms: the first entries of every effect program's layout.
struct StandardUniforms {
    ffglex::Uniform time, deltaTime, frame, resolution, bpm, phase;
};

class Plugin : public CFFGLPlugin {
public:
    explicit Plugin(bool supportTopLeftTextureOrientation);
    ~Plugin() override = default;

    ffgl::Value InitGL(const ffgl::Viewport& viewport) override;
    ffgl::Value DeInitGL() override;
    ffgl::Value ProcessOpenGL(const ffgl::ProcessFrame& frame) override;

    virtual ffgl::Value InitGLResources() { return ffgl::kSuccess; }
    virtual ffgl::Value RenderFrame(const ffgl::ProcessFrame& frame) { return ffgl::kSuccess; }
    virtual void ReleaseGLResources() {}

    // The effect's fragment text, without the SDK header and parameter declarations.
    const std::string& FragmentText() const { return fragmentText_; }
    // SDK effect header, one "uniform float <name>;" line per parameter that is a shader
    // uniform, then `body`.
    std::string BuildFragmentText(const std::string& body) const;
    // The SDK's effect vertex shader, which delivers i_uv = uv x maxUV.
    static std::string_view EffectVertexText();
    // The main program's vertex text: the effect's own when it set one, else the SDK's.
    std::string_view VertexText() const;
    // The layout every effect program (the main program and those built like it) shares: the
    // standard uniforms, those AddEffectUniforms appends, then one uniform per parameter that
    // is a shader uniform.
    // Made at GL initialisation, when every parameter exists.
    const ffglex::UniformLayout& EffectLayout() const { return effectLayout_; }
    // The standard uniforms' handles in EffectLayout().
    const StandardUniforms& Standard() const { return standard_; }
    const ffglex::FrameClock& Clock() const { return clock_; }

protected:
    void SetFragmentShader(std::string fragmentText) { fragmentText_ = std::move(fragmentText); }
    // A complete vertex shader for the main program, for effects that bring their own; it must
    // deliver i_uv as the SDK's does.
    void SetVertexShader(std::string vertexText) { vertexText_ = std::move(vertexText); }
    // Appends the subclass's own uniforms and samplers to the effect programs' layout.
    virtual void AddEffectUniforms(ffglex::UniformLayout& layout) {}
    // "time", "deltaTime", "frame", "resolution" (the host-declared viewport), "bpm", "phase",
    // to a bound program built with EffectLayout().
    void SendDefaultUniforms(const ffglex::Shader& shader) const;
    // Every shader-uniform parameter's value to the uniform of the same name.
    void SendParams(const ffglex::Shader& shader) const;

    ffglex::Shader shader_;
    ffglex::ScreenQuad quad_;

private:
    std::string fragmentText_;
    std::string vertexText_;
    ffglex::UniformLayout effectLayout_;
    StandardUniforms standard_;
    std::vector<ffglex::Uniform> paramUniforms_;  // one per parameter that is a shader uniform, in order
    ffglex::FrameClock clock_;
};

class Effect : public Plugin {
public:
    explicit Effect(bool supportTopLeftTextureOrientation)
        : Plugin(supportTopLeftTextureOrientation) {}
};

}  // namespace ffglqs
