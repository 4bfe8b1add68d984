// Endless frame sources: the built-in animated demo figure, and a still image repeated.
#pragma once

#include <memory>

#include "host/demo_figure.h"
#include "tools/render/frame_source.h"

namespace zelto::tools {

std::unique_ptr<FrameSource> MakeDemoSource(host::DemoBackground background, double frameRate);

// The first picture of `image` repeated at a frame rate, for still images.
std::unique_ptr<FrameSource> MakeStillSource(std::unique_ptr<FrameSource> image, double frameRate);

}  // namespace zelto::tools
