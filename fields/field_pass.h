// What the three analysis fields (mask, motion, body physics) share: targets at 480 x the
// frame's field height, made together at the start of a frame whose field height changed (all
// or nothing: the frame pipeline releases every field's targets when one cannot be made), and
// a Run that does nothing in a frame the effect needs no field.
#pragma once

#include "pass_core/pass_family.h"

namespace zelto {

class FieldPass : public PassFamily {
public:
    // (Re)creates the targets at 480 x fieldHeight, cleared, and restarts the warm-up; all or
    // nothing.
    virtual bool ResizeTargets(int fieldHeight) = 0;
    virtual bool ReadyAt(int fieldHeight) const = 0;
    virtual void ReleaseTargets() = 0;

    // The targets were made at the frame's start.
    bool Prepare(const FrameState& state) override { return ReadyAt(state.frame.fieldHeight); }
};

}  // namespace zelto
