// The motion field: a fading, spreading history of luma changes at field resolution.
#include "framework/fx_base.h"

namespace zelto {

void FXBase::RunMotionField(const FrameContext&) {}

}  // namespace zelto
