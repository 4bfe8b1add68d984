#include "sdk/effect.h"

#include "sdk/gl_scopes.h"
#include "sdk_glsl.h"

namespace ffglqs {

Plugin::Plugin(bool supportTopLeftTextureOrientation)
    : CFFGLPlugin(supportTopLeftTextureOrientation) {}

std::string Plugin::BuildFragmentText(const std::string& body) const {
    std::string text(ffglex::glsl::kSdkEffectHeader, ffglex::glsl::kSdkEffectHeaderSize);
    for (const auto& param : Params()) {
        if (!param->IsShaderUniform()) continue;
        text += "uniform float ";
        text += param->GetName();
        text += ";\n";
    }
    text += body;
    return text;
}

std::string_view Plugin::EffectVertexText() { return {ffglex::glsl::kSdkEffectVertex, ffglex::glsl::kSdkEffectVertexSize}; }

std::string_view Plugin::VertexText() const {
    return vertexText_.empty() ? EffectVertexText() : std::string_view(vertexText_);
}

ffgl::Value Plugin::InitGL(const ffgl::Viewport& viewport) {
    effectLayout_ = ffglex::UniformLayout{"time", "deltaTime", "frame", "resolution", "bpm", "phase"};
    AddEffectUniforms(effectLayout_);
    firstParamUniform_ = effectLayout_.Size();
    for (const auto& param : Params())
        if (param->IsShaderUniform()) effectLayout_.Add(param->GetName());
    if (!shader_.Compile(VertexText(), BuildFragmentText(fragmentText_), effectLayout_) || !quad_.Create() ||
        InitGLResources() != ffgl::kSuccess) {
        DeInitGL();
        return ffgl::kFailure;
    }
    return CFFGLPlugin::InitGL(viewport);
}

ffgl::Value Plugin::DeInitGL() {
    shader_.Release();
    quad_.Release();
    ReleaseGLResources();
    return ffgl::kSuccess;
}

ffgl::Value Plugin::ProcessOpenGL(const ffgl::ProcessFrame& frame) {
    if (!IsConnected()) Connect();
    clock_.Advance(HostTime());
    ffglex::ScopedProgram program(shader_.Program());
    SendDefaultUniforms(shader_);
    SendParams(shader_);
    Update();
    return RenderFrame(frame);
}

void Plugin::SendDefaultUniforms(const ffglex::Shader& shader) const {
    shader.SetFloat(uniforms::kTime, clock_.Time());
    shader.SetFloat(uniforms::kDeltaTime, clock_.DeltaTime());
    shader.SetInt(uniforms::kFrame, static_cast<int>(clock_.Frame()));
    shader.SetVec2(uniforms::kResolution, static_cast<float>(HostViewport().width),
                   static_cast<float>(HostViewport().height));
    shader.SetFloat(uniforms::kBpm, HostBpm());
    shader.SetFloat(uniforms::kPhase, HostBarPhase());
}

void Plugin::SendParams(const ffglex::Shader& shader) const {
    int index = firstParamUniform_;
    for (const auto& param : Params())
        if (param->IsShaderUniform()) shader.SetFloat(index++, param->GetValue());
}

}  // namespace ffglqs
