// Per-frame weights of the temporal passes, derived from controls given per 1/60 s so that
// the same control smooths or fades by the same amount per second at any frame rate.
#pragma once

namespace zelto {

// Weight of the new frame in the alpha and mask-field smoothing: 1 - (0.9 E)^(60 step),
// taken in double precision. E = 0 gives 1 (no smoothing); the result is kept within 0..1
// whatever value the host stored in "Edge_Smooth".
float SmoothingWeight(float edgeSmooth, float frameStepSeconds);

// This frame's trail decay: D^(60 step) with D limited to 0..0.999.
float FrameDecay(float decayPerSixtieth, float frameStepSeconds);

}  // namespace zelto
