// What the three analysis fields (mask, motion, body physics) share: targets at 480 x the
// frame's field height, made when a frame's field height is not theirs (a family whose targets
// cannot be made fails the frame, and the next frame tries again), and a Run that does nothing
// in a frame the effect needs no field.
#pragma once

#include "pass_core/pass_family.h"

namespace zelto {

class FieldPass : public PassFamily {
public:
    Prepared Prepare(FrameState& state) final {
        const int fieldHeight = state.frame.fieldHeight;
        if (TargetsAt(fieldHeight)) return Prepared::kRuns;
        if (!MakeTargets(fieldHeight)) return Prepared::kFailsFrame;
        // New fields start cold, and so does the frame step the physics integrates with.
        state.fieldsRestarted = true;
        return Prepared::kRuns;
    }
    void Release() final {
        ReleasePrograms();
        ReleaseTargets();
    }

protected:
    // (Re)creates the targets at 480 x fieldHeight, cleared, and restarts the warm-up; all or
    // nothing.
    virtual bool MakeTargets(int fieldHeight) = 0;
    virtual bool TargetsAt(int fieldHeight) const = 0;
    virtual void ReleaseTargets() = 0;
    virtual void ReleasePrograms() = 0;
};

}  // namespace zelto
