#include "framework/main_variants.h"

#include <algorithm>

namespace zelto {

void MainVariants::Setup(const CompositionSwitches& general, const std::string& generalText,
                         const std::vector<std::string>& effectSwitches) {
    general_ = general;
    effectSwitches_.assign(effectSwitches.begin(),
                           effectSwitches.begin() + std::min<std::size_t>(effectSwitches.size(), kMaxEffectSwitches));
    generalSet_ = (general.genericInertia ? kFeatureInertia : 0) | (general.make3D ? kFeatureStudio3D : 0) |
                  (general.motionReveal ? kFeatureReveal : 0);
    for (std::size_t i = 0; i < effectSwitches_.size(); ++i) generalSet_ |= kFirstEffectSwitch << i;
    // The general text opens with its switch block; a variant replaces only that.
    const std::size_t blockSize = SwitchBlock(general).size();
    generalBody_ = generalText.size() >= blockSize ? generalText.substr(blockSize) : std::string();
}

MainFeatureSet MainVariants::Wanted(const MainFeatureControls& controls) const {
    // The same comparisons as the wrapper main's, in float.
    MainFeatureSet set = 0;
    if (controls.inertia > 0.f) set |= kFeatureInertia;
    if (controls.studio3D > 0.001f) set |= kFeatureStudio3D;
    if (controls.motionMode > 0.5f && controls.motion > 0.001f) set |= kFeatureReveal;
    for (int i = 0; i < controls.effectSwitchCount && i < kMaxEffectSwitches; ++i)
        if (controls.effectSwitches[i] != 0.f) set |= kFirstEffectSwitch << i;
    return set & generalSet_;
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

ffglex::Shader* MainVariants::Select(MainFeatureSet wanted, EffectHooks& effect) {
    PollLinking();
    ++selects_;
    selected_ = generalSet_;
    if (wanted == generalSet_ || Failed(wanted)) return nullptr;  // a failed set: the general program draws
    for (Variant& variant : variants_) {
        if (variant.set != wanted) continue;
        variant.lastUse = selects_;
        if (!variant.program.IsReady()) return nullptr;  // linking
        selected_ = wanted;
        return &variant.program;
    }
    // Never more than one link at a time: a set wanted meanwhile waits for its turn.
    if (linking_ != nullptr) return nullptr;
    EvictBeyondCap();
    Variant& variant = variants_.emplace_back();
    variant.set = wanted;
    variant.lastUse = selects_;
    if (effect.BuildEffectProgram(variant.program, VariantText(wanted), EffectProgram::kMainVariant)) {
        linking_ = &variant;
    } else {
        failed_.push_back(wanted);
        variants_.pop_back();
    }
    // Drawn from the next frame on, so that a link finished at once and the variant's first
    // draw do not fall into one frame.
    return nullptr;
}

void MainVariants::EvictBeyondCap() {
    while (static_cast<int>(variants_.size()) >= kMaxVariantsHeld) {
        auto oldest = variants_.end();
        for (auto it = variants_.begin(); it != variants_.end(); ++it)
            if (&*it != linking_ && (oldest == variants_.end() || it->lastUse < oldest->lastUse)) oldest = it;
        if (oldest == variants_.end()) return;
        oldest->program.Release();
        variants_.erase(oldest);
    }
}

bool MainVariants::Failed(MainFeatureSet set) const {
    return std::find(failed_.begin(), failed_.end(), set) != failed_.end();
}

void MainVariants::PollLinking() {
    if (linking_ == nullptr) return;
    const ffglex::ProgramStatus status = linking_->program.Poll();
    if (status == ffglex::ProgramStatus::kLinking) return;
    if (status == ffglex::ProgramStatus::kFailed) {
        failed_.push_back(linking_->set);
        variants_.remove_if([this](const Variant& variant) { return &variant == linking_; });
    }
    linking_ = nullptr;
}

void MainVariants::Release() {
    for (Variant& variant : variants_) variant.program.Release();
    variants_.clear();
    failed_.clear();
    linking_ = nullptr;
}

int MainVariants::VariantsHeld() const {
    int held = 0;
    for (const Variant& variant : variants_) held += variant.program.IsReady() || variant.program.IsPending() ? 1 : 0;
    return held;
}

}  // namespace zelto
