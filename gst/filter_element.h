// FFGL effects as GStreamer filters: one GL video input, one GL video output (GstGLFilter).
#pragma once

#include <gst/gst.h>

#include "gst/element_core.h"

namespace zelto::gst {

GType RegisterFilterType(ElementClassData& data);

}  // namespace zelto::gst
