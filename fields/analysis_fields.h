// The analysis-field targets, all 480 x field height in RGBA16F, made together: the mask
// field and its blur scratch, the stabilised mask field, the motion field, the physics and
// spring fields and (with generic inertia) the inertia field. Allocation is all or nothing.
#pragma once

#include "framework/ping_pong.h"
#include "sdk/render_target.h"

namespace zelto {

constexpr int kFieldWidth = 480;
// The tallest field: four times its width. An LED column or strip of any aspect still gets a
// field GL can allocate, and its analysis cost stays bounded instead of growing with the aspect.
constexpr int kMaxFieldHeight = 4 * kFieldWidth;

// max(16, round(max(1, height) * 480 / max(1, width))) from the host-declared viewport, at
// most kMaxFieldHeight and the context's largest texture side.
int FieldHeightFor(int declaredWidth, int declaredHeight, int maxTextureSize = kMaxFieldHeight);

struct AnalysisFields {
    ffglex::RenderTarget maskField;
    ffglex::RenderTarget blurScratch;
    PingPongPair stabilisedMask;
    WarmUp maskWarmUp;
    PingPongPair motion;
    WarmUp motionWarmUp{0};
    PingPongPair physics;
    PingPongPair spring;  // shares the physics index: both flip together
    WarmUp physicsWarmUp;
    ffglex::RenderTarget inertia;
    int width = 0;
    int height = 0;

    // True when every target exists at 480 x fieldHeight (the recorded size matches).
    bool ReadyAt(int fieldHeight, bool withInertia) const;
    // (Re)creates every target; on any failure releases all and answers false. The motion,
    // physics and spring fields are cleared; the warm-ups restart.
    bool Allocate(int fieldHeight, bool withInertia);
    void Release();
};

}  // namespace zelto
