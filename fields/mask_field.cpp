// The mask field: mask pass, separable blurs and the mask-field stabilisation.
#include "framework/fx_base.h"

namespace zelto {

void FXBase::RunMaskField(const FrameContext&) {}

}  // namespace zelto
