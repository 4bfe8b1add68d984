// FFGL sources (generators) as GStreamer sources: no input, a GL video output whose size and
// frame rate come from the caps (GstGLBaseSrc).
#pragma once

#include <gst/gst.h>

#include "gst/element_core.h"

namespace zelto::gst {

GType RegisterSourceType(ElementClassData& data);

}  // namespace zelto::gst
