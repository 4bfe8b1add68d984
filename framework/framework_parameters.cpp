// The parameter stage of SetupFramework: the framework's controls after the effect's own, the
// switches derived from them and from the effect source, and every display name; then the
// per-frame reading of the controls from indices resolved once.
#include <string>

#include "framework/fx_base.h"
#include "sdk/params.h"

namespace zelto {
namespace {

using ffglqs::ParamOption;
using ffglqs::ParamRange;

// Replaces each underscore with a space, so "Motion_Sens" is shown as "Motion Sens". The
// parameter's name itself is unchanged, and the lookups below use the underscored form.
std::string DisplayNameOf(std::string name) {
    for (char& c : name)
        if (c == '_') c = ' ';
    return name;
}

}  // namespace

void FXBase::AddFrameworkParameters(std::string_view source, FrameworkConfig& config) {
    // An effect with its own "Motion_Sens" owns its motion controls.
    if (FindParam("Motion_Sens") == nullptr) {
        // Reached only when the effect has no "Motion_Sens" of its own. Both motion switches are
        // turned on here; otherwise the config keeps the values it came with.
        config.motionReveal = true;
        AddParam(ParamOption::Create("Motion_Mode", {"No Motion", "Motion"}, 0));
        AddParam(ParamRange::Create("Motion", 1.0f, {0.f, 1.f}));
        AddParam(ParamRange::Create("Motion_Sens", 0.6f, {0.f, 1.f}));
        AddParam(ParamRange::Create("Motion_Decay", 0.92f, {0.f, 0.99f}));
        config.motionAnalysis = true;
    }
    // An effect that reads the body velocity or mentions inertia handles inertia itself, unless
    // it says the framework's applies whatever its text holds.
    config.genericInertia = config.inertia == InertiaHandling::kFramework ||
                            (source.find("bodyVel") == std::string_view::npos &&
                             source.find("inertia") == std::string_view::npos);
    // "Studio_3D" exists only with make3D. Without it, its index resolves to -1 and ReadControls
    // falls back to the default.
    if (config.make3D) AddParam(ParamRange::Create("Studio_3D", 0.0f, {0.f, 1.f}));
    AddParam(ParamRange::Create("Debris", 0.35f, {0.f, 1.f}));
    AddParam(ParamRange::Create("Collide", 1.0f, {0.f, 1.f}));
    AddParam(ParamRange::Create("Ground", 1.0f, {0.f, 1.f}));
    AddParam(ParamOption::Create("Material",
                                 {"None", "Auto", "Fragment", "Solid", "Leaf Paper", "Water",
                                  "Viscous", "Gas Fire", "Light", "Sparks", "Sand Dust", "Digital"},
                                 0));
    AddParam(ParamRange::Create("Edge_Smooth", 0.8f, {0.f, 1.f}));
    AddParam(ParamRange::Create("Inertia", 1.0f, {0.f, 2.f}));
    // The Scope default is 0 for kFullFrame and 1 for either person kind. Mask_Source defaults to
    // 1 only for kPersonLumaKey.
    AddParam(ParamOption::Create("Scope", {"Full Frame", "Person"}, config.scope == ScopeKind::kFullFrame ? 0 : 1));
    AddParam(ParamOption::Create("Mask_Source", {"Alpha (ZeltoAlpha)", "Luma Key"},
                                 config.scope == ScopeKind::kPersonLumaKey ? 1 : 0));
    AddParam(ParamRange::Create("Luma_Key", 0.12f, {0.f, 1.f}));
    AddParam(ParamOption::Create("Render_Scale", {"Auto", "Full", "75%", "50%"}, 0));

    // This runs after the effect added its own parameters, so their display names are rewritten
    // too.
    for (unsigned i = 0; i < GetNumParams(); ++i)
        SetParamDisplayName(i, DisplayNameOf(ParamAt(i)->GetName()));
}

void FXBase::ResolveControlIndices() {
    // A linear search by exact name: the first match's position, or -1 when no parameter has that
    // name. "Delay" is never added above, so it resolves only when the effect has a parameter of
    // that name.
    auto indexOf = [this](std::string_view name) {
        for (unsigned i = 0; i < GetNumParams(); ++i)
            if (ParamAt(i)->GetName() == name) return static_cast<int>(i);
        return -1;
    };
    // These positions are read every frame by ReadControls, so they must be resolved after all
    // parameters are added.
    indices_.motionMode = indexOf("Motion_Mode");
    indices_.motion = indexOf("Motion");
    indices_.motionSens = indexOf("Motion_Sens");
    indices_.motionDecay = indexOf("Motion_Decay");
    indices_.debris = indexOf("Debris");
    indices_.collide = indexOf("Collide");
    indices_.ground = indexOf("Ground");
    indices_.material = indexOf("Material");
    indices_.edgeSmooth = indexOf("Edge_Smooth");
    indices_.inertia = indexOf("Inertia");
    indices_.scope = indexOf("Scope");
    indices_.maskSource = indexOf("Mask_Source");
    indices_.lumaKey = indexOf("Luma_Key");
    indices_.renderScale = indexOf("Render_Scale");
    indices_.delay = indexOf("Delay");
    indices_.studio3D = indexOf("Studio_3D");
}

// A negative index marks an absent control; the fallback is returned without touching the
// parameter list.
float FXBase::ValueAt(int index, float fallback) const {
    return index >= 0 ? ParamAt(static_cast<unsigned>(index))->GetValue() : fallback;
}

void FXBase::ReadControls(FrameControls& controls) const {
    // A default-constructed FrameControls supplies each absent control's value, so a missing
    // control reads the struct's default.
    const FrameControls missing;
    controls.motionMode = ValueAt(indices_.motionMode, missing.motionMode);
    controls.motion = ValueAt(indices_.motion, missing.motion);
    controls.motionSens = ValueAt(indices_.motionSens, missing.motionSens);
    controls.motionDecay = ValueAt(indices_.motionDecay, missing.motionDecay);
    controls.debris = ValueAt(indices_.debris, missing.debris);
    controls.collide = ValueAt(indices_.collide, missing.collide);
    controls.ground = ValueAt(indices_.ground, missing.ground);
    controls.material = ValueAt(indices_.material, missing.material);
    controls.edgeSmooth = ValueAt(indices_.edgeSmooth, missing.edgeSmooth);
    // The has-flags record whether the control exists, so a default can be told apart from a read
    // value; BeginFrame passes hasRenderScale to RenderScaleFactor.
    controls.hasInertia = indices_.inertia >= 0;
    controls.inertia = ValueAt(indices_.inertia, missing.inertia);
    controls.scope = ValueAt(indices_.scope, missing.scope);
    controls.maskSource = ValueAt(indices_.maskSource, missing.maskSource);
    controls.lumaKey = ValueAt(indices_.lumaKey, missing.lumaKey);
    controls.hasRenderScale = indices_.renderScale >= 0;
    controls.renderScale = ValueAt(indices_.renderScale, missing.renderScale);
    controls.hasDelay = indices_.delay >= 0;
    controls.delay = ValueAt(indices_.delay, missing.delay);
    controls.studio3D = ValueAt(indices_.studio3D, missing.studio3D);
    controls.featureSwitchCount = indices_.featureSwitchCount;
    // The count was set by ResolveFeatureSwitches and never exceeds kMaxFeatureSwitches. Each
    // switch reads its parameter's value, or 0 for a negative index.
    for (int i = 0; i < indices_.featureSwitchCount; ++i)
        controls.featureSwitches[i] = ValueAt(indices_.featureSwitches[i], 0.f);
}

}  // namespace zelto
