// What the three analysis fields (mask, motion, body physics) share: targets at 480 x the
// frame's field height, made when a frame's field height is not theirs (a family whose targets
// cannot be made fails the frame, and the next frame tries again), and a Run that does nothing
// in a frame the effect needs no field.
#pragma once

#include "pass_core/pass_family.h"
#include "pass_core/ping_pong.h"

namespace zelto {

class FieldPass : public PassFamily {
public:
    Prepared Prepare(FrameState& state) final {
        const int fieldHeight = state.frame.fieldHeight;
        if (TargetsAt(fieldHeight)) return Prepared::kRuns;
        ReleaseTargets();
        if (!MakeTargets(fieldHeight)) {
            ReleaseTargets();
            return Prepared::kFailsFrame;
        }
        // New fields start cold, and so does the frame step the physics integrates with.
        warmUp_.Restart();
        state.fieldsRestarted = true;
        return Prepared::kRuns;
    }
    // Draws the field when the frame wants the fields; publishes it in any case.
    void Run(FrameState& state) final {
        if (state.fieldsWanted) Draw(state);
        Publish(state.outputs);
    }
    void Release() final {
        ReleasePrograms();
        ReleaseTargets();
    }

protected:
    // Creates the targets at 480 x fieldHeight, cleared; false when one cannot be made.
    virtual bool MakeTargets(int fieldHeight) = 0;
    virtual bool TargetsAt(int fieldHeight) const = 0;
    virtual void ReleaseTargets() = 0;
    virtual void ReleasePrograms() = 0;
    virtual void Draw(const FrameState& state) = 0;
    virtual void Publish(FrameOutputs& outputs) const = 0;

    WarmUp warmUp_;  // restarted whenever the targets are made
};

}  // namespace zelto
