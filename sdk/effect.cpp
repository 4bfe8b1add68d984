#include "sdk/effect.h"

#include "sdk/gl_scopes.h"
#include "sdk_glsl.h"

namespace ffglqs {

Plugin::Plugin(bool supportTopLeftTextureOrientation)
    : CFFGLPlugin(supportTopLeftTextureOrientation) {}

std::string Plugin::BuildFragmentText(const std::string& body) const {
    std::string text(ffglex::glsl::kSdkEffectHeader, ffglex::glsl::kSdkEffectHeaderSize);
    for (const auto& param : Params()) {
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
    if (!shader_.Compile(VertexText(), BuildFragmentText(fragmentText_)) || !quad_.Create() ||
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

void Plugin::SendDefaultUniforms(ffglex::Shader& shader) {
    shader.SetFloat("time", clock_.Time());
    shader.SetFloat("deltaTime", clock_.DeltaTime());
    shader.SetInt("frame", static_cast<int>(clock_.Frame()));
    shader.SetVec2("resolution", static_cast<float>(HostViewport().width),
                   static_cast<float>(HostViewport().height));
    shader.SetFloat("bpm", HostBpm());
    shader.SetFloat("phase", HostBarPhase());
}

void Plugin::SendParams(ffglex::Shader& shader) {
    for (const auto& param : Params()) shader.SetFloat(param->GetName().c_str(), param->GetValue());
}

}  // namespace ffglqs
