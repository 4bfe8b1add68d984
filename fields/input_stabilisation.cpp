// Input stabilisation: smooths the input's alpha over time before anything else reads the
// frame, and the reveal field that compares consecutive stabilised frames.
#include "framework/fx_base.h"

namespace zelto {

void FXBase::RunInputStabilisation(FrameContext&) {}

bool FXBase::PrepareReveal(int, int) { return false; }

void FXBase::RunReveal(const FrameContext&) {}

}  // namespace zelto
