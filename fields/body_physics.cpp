// Body physics: optical-flow velocity and the inertial spring, and the inertia low-pass for
// big outputs.
#include "framework/fx_base.h"

namespace zelto {

void FXBase::RunPhysics(const FrameContext&) {}

}  // namespace zelto
