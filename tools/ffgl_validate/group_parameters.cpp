// Parameters: random full parameter sets, five frames each; then, for each parameter, NaN,
// +-Inf, values far outside its range and option indices past the list; then the bins of
// buffer parameters, within and past their count. After each, frames still succeed and the GL
// state is clean.
#include <cmath>
#include <limits>
#include <random>

#include "tools/ffgl_validate/groups.h"
#include "tools/ffgl_validate/validation_context.h"

namespace ffgl_validate {
namespace {

using zelto::host::PixelFormat;
using zelto::host::PluginInstance;

constexpr RenderSize kSize{128, 72};
constexpr int kFramesPerSet = 5;

void RandomSets(ValidationContext& context) {
    // Buffer parameters are skipped here because only BufferBins writes them, bin by bin; every
    // other parameter gets a fresh random value in each set.
    const std::vector<ParameterFacts>& parameters = context.Facts().parameters;
    Stage stage = context.MakeStage(kSize, PixelFormat::kRgba32F);
    auto instance = context.Instantiate(kSize, "random parameter sets");
    // The stage is made before the instance, so this early exit releases it too.
    if (!instance) return stage.Release();
    const int sets = context.Scaled(1, 3, 12);
    // The loop stops at the first recorded failure, yet the closing note still reports the planned
    // number of sets.
    for (int set = 0; set < sets && !context.Failed(); ++set) {
        const std::string what = "random set " + std::to_string(set + 1);
        // When Step declines a set, that set's values and frames are skipped entirely and the loop
        // moves on to the next index.
        if (!context.Step(set, what)) continue;
        for (const ParameterFacts& parameter : parameters) {
            if (parameter.type == ffgl::kTypeBuffer) continue;
            const float value = RandomValue(parameter, context.Rng());
            if (context.SetValue(*instance, parameter, value) != ffgl::kSuccess) {
                context.Fail("setting '" + parameter.name + "' to " + FloatText(value) + " within its range answered failure",
                             CodeText(ffgl::kSetParameter) + ", " + what);
            }
        }
        // The GL state is checked once, after all of the set's parameter calls and before its
        // frames.
        context.CheckState(what);
        for (int frame = 0; frame < kFramesPerSet; ++frame) {
            context.Frame(*instance, stage, what + ", frame " + std::to_string(frame + 1));
        }
        // Only the output of the fifth frame of each set is read back; with in-range values, a
        // non-finite pixel is a failure, not a warning.
        if (const auto bad = NonFiniteValues(stage.target.ReadRgbaFloat())) {
            context.Fail("with in-range values the output holds " + *bad, CodeText(ffgl::kProcessOpenGL) + ", " + what);
        }
    }
    context.Release(*instance, "random parameter sets");
    stage.Release();
    context.Note(std::to_string(sets) + " sets x " + std::to_string(kFramesPerSet) + " frames");
}

void HostileValuesTest(ValidationContext& context) {
    Stage stage = context.MakeStage(kSize, PixelFormat::kRgba32F);
    auto instance = context.Instantiate(kSize, "hostile values");
    if (!instance) return stage.Release();
    // tried counts only the values actually applied, while step numbers every candidate across all
    // parameters, so Step sees one running index for the whole test.
    int tried = 0, step = 0;
    for (const ParameterFacts& parameter : context.Facts().parameters) {
        if (parameter.type == ffgl::kTypeBuffer) continue;
        // Text parameters get three texts (empty, 10000 bytes, and one with raw high bytes);
        // SetParameterText's answer is not checked, only that a frame still renders afterwards.
        if (parameter.text) {
            for (const std::string& text : {std::string(), std::string(10000, 'x'), std::string("\xff\xfe\x80 bad")}) {
                const std::string what = "'" + parameter.name + "' set to a text of " + std::to_string(text.size()) + " bytes";
                if (!context.Step(step++, what)) continue;
                instance->SetParameterText(parameter.index, text);
                context.Frame(*instance, stage, what);
                ++tried;
            }
            continue;
        }
        // The snapshot of tried shows whether any hostile value reached this parameter, so its
        // default is restored only when something was set.
        const int before = tried;
        for (const float value : HostileValues(parameter, context.Settings().strictness)) {
            const std::string what = "'" + parameter.name + "' set to " + FloatText(value);
            if (!context.Step(step++, what)) continue;
            context.SetValue(*instance, parameter, value);  // refusing it is as good as clamping it
            context.CheckState(what);
            // The display text is requested with the hostile value in place, and its result is
            // discarded.
            instance->ParameterDisplayText(parameter.index);
            context.Frame(*instance, stage, what);
            // A non-finite output from an out-of-range value is only a warning, unlike the
            // in-range case in RandomSets.
            if (const auto bad = NonFiniteValues(stage.target.ReadRgbaFloat())) {
                context.Warn("the output holds " + *bad, CodeText(ffgl::kProcessOpenGL) + ", " + what);
            }
            ++tried;
        }
        // Restoring the default means the next parameter's values are tried on an otherwise sane
        // instance.
        if (tried > before) context.SetValue(*instance, parameter, parameter.defaultValue);
    }
    context.Release(*instance, "hostile values");
    stage.Release();
    context.Note(std::to_string(tried) + " values");
}

// Buffer parameters (FFT bins): random values into random bins, always the first and the last,
// must be taken and render finite pictures; bins past the count must be refused; values that
// are not finite may be refused or taken, but the picture stays finite.
void BufferBins(ValidationContext& context) {
    Stage stage = context.MakeStage(kSize, PixelFormat::kRgba32F);
    auto instance = context.Instantiate(kSize, "buffer bins");
    if (!instance) return stage.Release();
    // buffers counts the buffer parameters tested, and written counts every bin write, repeats
    // included.
    int buffers = 0, written = 0, step = 0;
    const int rounds = context.Scaled(1, 3, 8);
    for (const ParameterFacts& parameter : context.Facts().parameters) {
        // Zero bins is excluded because the distribution below spans 0..bins-1; for example, 256
        // bins give 0..255.
        if (parameter.type != ffgl::kTypeBuffer || parameter.bins == 0 || parameter.bins > kMaxElements) continue;
        ++buffers;
        const auto bins = static_cast<std::uint32_t>(parameter.bins);
        const std::string name = "'" + parameter.name + "' (" + std::to_string(bins) + " bins)";
        std::uniform_int_distribution<std::uint32_t> anyBin(0, bins - 1);
        std::uniform_real_distribution<float> magnitude(0.0f, 1.0f);
        for (int round = 0; round < rounds && !context.Failed(); ++round) {
            if (!context.Step(step++, name + ", round " + std::to_string(round + 1) + " of random bins")) continue;
            // The first and last bins are always written; the Scaled count of random bins, which
            // may repeat, follows, so with 16 random bins a round makes 18 writes.
            std::vector<std::uint32_t> chosen = {0, bins - 1};
            for (int k = context.Scaled(2, 16, 64); k > 0; --k) chosen.push_back(anyBin(context.Rng()));
            for (const std::uint32_t bin : chosen) {
                const float value = magnitude(context.Rng());
                const std::string what = name + " bin " + std::to_string(bin) + " set to " + FloatText(value);
                if (instance->SetElementValue(parameter.index, bin, value) != ffgl::kSuccess) {
                    context.Fail("a bin within the count was refused", CodeText(ffgl::kSetElementValue) + ", " + what);
                }
                ++written;
            }
            context.Frame(*instance, stage, name + ", round " + std::to_string(round + 1));
            if (const auto bad = NonFiniteValues(stage.target.ReadRgbaFloat())) {
                context.Fail("with bins in 0..1 the output holds " + *bad, CodeText(ffgl::kProcessOpenGL) + ", " + name);
            }
        }
        if (context.Step(step++, name + ", bins past the count")) {
            // Besides the count itself and one past it, the largest 32-bit index is tried; from
            // strictness 6 on, a random bin from bins+1 to 2*bins is added.
            std::vector<std::uint32_t> outside = {bins, bins + 1, 0xFFFFFFFFu};
            if (context.Settings().strictness >= 6) outside.push_back(bins + 1 + anyBin(context.Rng()));
            for (const std::uint32_t bin : outside) {
                // The answer must be exactly kFailure; success or any other code counts as not
                // refusing.
                if (instance->SetElementValue(parameter.index, bin, 0.5f) != ffgl::kFailure) {
                    context.Fail("a bin past the count was not refused",
                                 CodeText(ffgl::kSetElementValue) + ", " + name + " bin " + std::to_string(bin));
                }
            }
        }
        const float inf = std::numeric_limits<float>::infinity();
        // NaN and both infinities go into bin 0 only, and a non-finite picture is just a warning.
        for (const float value : {std::numeric_limits<float>::quiet_NaN(), inf, -inf}) {
            const std::string what = name + " bin 0 set to " + FloatText(value);
            if (!context.Step(step++, what)) continue;
            instance->SetElementValue(parameter.index, 0, value);  // refusing it is as good as clamping it
            context.Frame(*instance, stage, what);
            if (const auto bad = NonFiniteValues(stage.target.ReadRgbaFloat())) {
                context.Warn("the output holds " + *bad, CodeText(ffgl::kProcessOpenGL) + ", " + what);
            }
        }
        // Bin 0 is set back to 0 so the non-finite values do not linger into later parameters'
        // frames.
        instance->SetElementValue(parameter.index, 0, 0.0f);
    }
    context.Release(*instance, "buffer bins");
    stage.Release();
    context.Note(buffers == 0 ? "no buffer parameters"
                              : std::to_string(buffers) + " buffers, " + std::to_string(written) + " bins written");
}

}  // namespace

// The test names given here are the names the parameters group registers its three tests under.
Group ParametersGroup() {
    return Group{"parameters",
                 {{"random-sets", RandomSets}, {"hostile-values", HostileValuesTest}, {"buffer-bins", BufferBins}}};
}

}  // namespace ffgl_validate
