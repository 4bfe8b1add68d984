#include "fields/temporal_weights.h"

#include <algorithm>
#include <cmath>

namespace zelto {

float SmoothingWeight(float edgeSmooth, float frameStepSeconds) {
    // A negative base would make the power undefined (NaN in the shader); the parameter is not
    // range-checked by the SDK layer, so keep it at 0 or above.
    const float base = std::max(0.f, 0.9f * edgeSmooth);
    const float exponent = 60.f * frameStepSeconds;
    const double weight = 1.0 - std::pow(static_cast<double>(base), static_cast<double>(exponent));
    return static_cast<float>(std::clamp(weight, 0.0, 1.0));
}

float FrameDecay(float decayPerSixtieth, float frameStepSeconds) {
    const double d = std::clamp(static_cast<double>(decayPerSixtieth), 0.0, static_cast<double>(0.999f));
    return static_cast<float>(std::pow(d, 60.0 * static_cast<double>(frameStepSeconds)));
}

}  // namespace zelto
