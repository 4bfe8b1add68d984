// The child side: runs one group (or the probe) from options.firstTest on, writing its events
// to options.resultsPath. Answers the child's exit status.
#pragma once

#include "tools/ffgl_validate/options.h"

namespace ffgl_validate {

int RunGroupChild(const Options& options);

}  // namespace ffgl_validate
