#include "sdk/plugin.h"

#include <cmath>

CFFGLPlugin::CFFGLPlugin(bool supportTopLeftTextureOrientation)
    : supportTopLeft_(supportTopLeftTextureOrientation) {}

ffgl::Value CFFGLPlugin::InitGL(const ffgl::Viewport& viewport) {
    viewport_ = viewport;
    return ffgl::kSuccess;
}

ffgl::Value CFFGLPlugin::DeInitGL() { return ffgl::kSuccess; }

std::string CFFGLPlugin::GetParameterDisplay(unsigned index) {
    const ffglqs::Param* param = ParamAt(index);
    return param != nullptr ? param->DisplayText() : std::string();
}

ffgl::Value CFFGLPlugin::SetFloatParameter(unsigned index, float value) {
    ffglqs::Param* param = ParamAt(index);
    if (param == nullptr) return ffgl::kFailure;
    return param->SetValue(value) ? ffgl::kSuccess : ffgl::kFailure;
}

ffgl::Value CFFGLPlugin::SetTextParameter(unsigned, const char*) {
    return ffgl::kFailure;  // this layer has no text parameters
}

float CFFGLPlugin::GetFloatParameter(unsigned index) {
    const ffglqs::Param* param = ParamAt(index);
    return param != nullptr ? param->GetValue() : 0.f;
}

const char* CFFGLPlugin::GetTextParameter(unsigned) { return nullptr; }

ffgl::Value CFFGLPlugin::ProcessOpenGL(const ffgl::ProcessFrame&) { return ffgl::kFailure; }

ffgl::Value CFFGLPlugin::SetTime(double hostTime) {
    hostTime_ = hostTimeUnits_.ToSeconds(hostTime);
    return ffgl::kSuccess;
}

ffgl::Value CFFGLPlugin::SetBeatInfo(float bpm, float barPhase) {
    // A garbage value from the host keeps the last good one instead of reaching the shaders.
    if (std::isfinite(bpm)) bpm_ = bpm;
    if (std::isfinite(barPhase)) barPhase_ = barPhase;
    return ffgl::kSuccess;
}

ffgl::Value CFFGLPlugin::SetHostInfo(const char* name, const char* version) {
    hostName_ = name != nullptr ? name : "";
    hostVersion_ = version != nullptr ? version : "";
    return ffgl::kSuccess;
}

ffgl::Value CFFGLPlugin::SetSampleRate(unsigned sampleRate) {
    sampleRate_ = sampleRate;
    return ffgl::kSuccess;
}

ffgl::Value CFFGLPlugin::GetInputStatus(unsigned inputIndex) {
    if (inputIndex >= GetMaxInputs()) return ffgl::kFailure;
    return 1;  // every input up to the maximum is in use
}

ffgl::Value CFFGLPlugin::Connect() {
    connected_ = true;
    return ffgl::kSuccess;
}

ffgl::Value CFFGLPlugin::Disconnect() {
    connected_ = false;
    return ffgl::kSuccess;
}

ffgl::Value CFFGLPlugin::Resize(const ffgl::Viewport& viewport) {
    viewport_ = viewport;
    return ffgl::kSuccess;
}
