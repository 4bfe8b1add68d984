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
    effectLayout_ = ffglex::UniformLayout();
    standard_.time = effectLayout_.Add("time");
    standard_.deltaTime = effectLayout_.Add("deltaTime");
    standard_.frame = effectLayout_.Add("frame");
    standard_.resolution = effectLayout_.Add("resolution");
    standard_.bpm = effectLayout_.Add("bpm");
    standard_.phase = effectLayout_.Add("phase");
    AddEffectUniforms(effectLayout_);
    paramUniforms_.clear();
    for (const auto& param : Params())
        if (param->IsShaderUniform()) paramUniforms_.push_back(effectLayout_.Add(param->GetName()));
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
    return RenderFrame(frame);
}

void Plugin::SendDefaultUniforms(const ffglex::Shader& shader) const {
    shader.SetFloat(standard_.time, clock_.Time());
    shader.SetFloat(standard_.deltaTime, clock_.DeltaTime());
    shader.SetInt(standard_.frame, static_cast<int>(clock_.Frame()));
    shader.SetVec2(standard_.resolution, static_cast<float>(HostViewport().width),
                   static_cast<float>(HostViewport().height));
    shader.SetFloat(standard_.bpm, HostBpm());
    shader.SetFloat(standard_.phase, HostBarPhase());
}

void Plugin::SendParams(const ffglex::Shader& shader) const {
    std::size_t next = 0;
    for (const auto& param : Params())
        if (param->IsShaderUniform() && next < paramUniforms_.size()) shader.SetFloat(paramUniforms_[next++], param->GetValue());
}

}  // namespace ffglqs
