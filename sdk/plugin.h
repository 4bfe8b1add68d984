// The instance object the host's requests turn into calls on, and what it keeps of the
// host's data. Subclasses override the virtual operations; the dispatcher calls them.
#pragma once

#include <string>

#include "sdk/ffgl_abi.h"
#include "sdk/host_time_units.h"
#include "sdk/plugin_manager.h"

class CFFGLPlugin : public CFFGLPluginManager {
public:
    explicit CFFGLPlugin(bool supportTopLeftTextureOrientation);
    ~CFFGLPlugin() override = default;

    // Virtual operations, in their slot order.
    virtual ffgl::Value InitGL(const ffgl::Viewport& viewport);
    virtual ffgl::Value DeInitGL();
    virtual std::string GetParameterDisplay(unsigned index);
    virtual ffgl::Value SetFloatParameter(unsigned index, float value);
    virtual ffgl::Value SetTextParameter(unsigned index, const char* text);
    virtual float GetFloatParameter(unsigned index);
    virtual const char* GetTextParameter(unsigned index);
    virtual ffgl::Value ProcessOpenGL(const ffgl::ProcessFrame& frame);
    virtual ffgl::Value SetTime(double hostTime);
    virtual ffgl::Value SetBeatInfo(float bpm, float barPhase);
    virtual ffgl::Value SetHostInfo(const char* name, const char* version);
    virtual ffgl::Value SetSampleRate(unsigned sampleRate);
    virtual void ParameterEventsHook() {}
    virtual ffgl::Value GetInputStatus(unsigned inputIndex);
    virtual const char* PrototypeQueryHook() { return nullptr; }
    virtual ffgl::Value Connect();
    virtual ffgl::Value Disconnect();
    virtual ffgl::Value Resize(const ffgl::Viewport& viewport);

    bool SupportsTopLeftTextureOrientation() const { return supportTopLeft_; }
    const ffgl::Viewport& HostViewport() const { return viewport_; }
    // The host's time in seconds, converted when the host counts in milliseconds.
    double HostTime() const { return hostTime_; }
    // Seconds per unit of the host's clock: 1, or 0.001 for a host counting milliseconds.
    double HostTimeUnitSeconds() const { return hostTimeUnits_.UnitSeconds(); }
    float HostBpm() const { return bpm_; }
    float HostBarPhase() const { return barPhase_; }
    bool IsConnected() const { return connected_; }

protected:
    ffgl::Viewport viewport_{0, 0, 0, 0};
    double hostTime_ = 0.0;
    ffglex::HostTimeUnits hostTimeUnits_;
    float bpm_ = 120.f;
    float barPhase_ = 0.f;
    std::string hostName_;
    std::string hostVersion_;
    unsigned sampleRate_ = 0;
    bool connected_ = false;

private:
    bool supportTopLeft_;
};
