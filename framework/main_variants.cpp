#include "framework/main_variants.h"

#include <algorithm>

#include "framework/composition.h"

namespace zelto {

void MainVariants::Setup(const FrameworkConfig& config) {
    general_ = config.Switches();
    const std::vector<std::string>& switches = config.featureSwitches;
    effectSwitches_.assign(switches.begin(),
                           switches.begin() + std::min<std::size_t>(switches.size(), kMaxEffectSwitches));
    generalSet_ = CompiledFeatures(config);
    // The general text opens with its switch block; a variant replaces only that.
    const std::size_t blockSize = SwitchBlock(general_).size();
    const std::string& generalText = config.mainSource;
    generalBody_ = generalText.size() >= blockSize ? generalText.substr(blockSize) : std::string();
}

std::string MainVariants::VariantText(MainFeatureSet set) const {
    set &= generalSet_;
    CompositionSwitches switches = general_;
    switches.genericInertia = (set & kFeatureInertia) != 0;
    switches.make3D = (set & kFeatureStudio3D) != 0;
    switches.motionReveal = (set & kFeatureReveal) != 0;
    std::string text = SwitchBlock(switches);
    // A switch parameter at 0 becomes the constant, so the compiler drops what it guards. Its
    // uniform stays declared (before this point) and unused.
    for (std::size_t i = 0; i < effectSwitches_.size(); ++i)
        if ((set & (kFirstEffectSwitch << i)) == 0) text += "#define " + effectSwitches_[i] + " 0.0\n";
    return text + generalBody_;
}

const ffglex::Shader* MainVariants::Select(MainFeatureSet wanted, EffectHooks& effect) {
    PollLinking();
    ++selects_;
    selected_ = generalSet_;
    wanted &= generalSet_;
    if (wanted == generalSet_) return nullptr;
    for (Variant& variant : variants_) {
        if (variant.set != wanted) continue;
        variant.lastUse = selects_;
        // A failed set: the general program draws. One linking: it draws until it is linked.
        if (!variant.program.Ready()) return nullptr;
        selected_ = wanted;
        return &variant.program.Shader();
    }
    // Never more than one link at a time: a set wanted meanwhile waits for its turn.
    if (linking_ != nullptr) return nullptr;
    EvictBeyondCap();
    Variant& variant = variants_.emplace_back();
    variant.set = wanted;
    variant.lastUse = selects_;
    if (variant.program.Start([&](ffglex::Shader& program) {
            return effect.BuildEffectProgram(program, VariantText(wanted), EffectProgram::kMainVariant);
        }))
        linking_ = &variant;
    // Drawn from the next frame on, so that a link finished at once and the variant's first
    // draw do not fall into one frame.
    return nullptr;
}

void MainVariants::EvictBeyondCap() {
    auto holding = [](const Variant& variant) { return variant.program.Holds(); };
    while (std::count_if(variants_.begin(), variants_.end(), holding) >= kMaxVariantsHeld) {
        auto oldest = variants_.end();
        for (auto it = variants_.begin(); it != variants_.end(); ++it)
            if (holding(*it) && &*it != linking_ && (oldest == variants_.end() || it->lastUse < oldest->lastUse))
                oldest = it;
        if (oldest == variants_.end()) return;
        oldest->program.Release();
        variants_.erase(oldest);
    }
}

bool MainVariants::Failed(MainFeatureSet set) const {
    return std::any_of(variants_.begin(), variants_.end(),
                       [set](const Variant& variant) { return variant.set == set && variant.program.Failed(); });
}

void MainVariants::PollLinking() {
    if (linking_ != nullptr && linking_->program.Poll() != LateProgram::State::kLinking) linking_ = nullptr;
}

void MainVariants::Release() {
    for (Variant& variant : variants_) variant.program.Release();
    variants_.clear();
    linking_ = nullptr;
}

int MainVariants::VariantsHeld() const {
    return static_cast<int>(
        std::count_if(variants_.begin(), variants_.end(), [](const Variant& v) { return v.program.Holds(); }));
}

}  // namespace zelto
