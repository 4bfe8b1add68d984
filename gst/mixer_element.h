// FFGL mixers (transitions and other two-input plugins) as GStreamer mixers: request pads
// sink_0, sink_1, ... up to the plugin's inputs, one GL video output, frames matched by time
// (GstVideoAggregator), on a GL context found or made as GStreamer's GL elements do.
#pragma once

#include <gst/gst.h>

#include "gst/element_core.h"

namespace zelto::gst {

GType RegisterMixerType(ElementClassData& data);

}  // namespace zelto::gst
