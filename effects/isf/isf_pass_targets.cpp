/*
 * Holds the render targets of an ISF document's passes, indexed by pass number. Configure must run
 * first to size the table. Each frame, Ensure makes a pass's target present at the frame's size,
 * the pass draws into WriteTarget, and Written flips a persistent pair so that ReadTexture returns
 * what was just drawn. Non-persistent targets are borrowed from SharedTargetPool by slot, and
 * Release returns them and deletes the pairs.
 */
#include "effects/isf/isf_pass_targets.h"

namespace zelto {

void IsfPassTargets::Configure(const std::vector<isf::Pass>& passes) {
    targets_.clear();
    targets_.resize(passes.size());
    int nextSlot = 0;
    for (std::size_t i = 0; i < passes.size(); ++i) {
        Target& target = targets_[i];
        target.used = !passes[i].target.empty();
        target.persistent = passes[i].persistent;
        // As ISF defines them: 8 bits a channel, clamped, unless the pass asks for FLOAT. Feedback
        // and trails decay as their authors tuned them only with the same quantisation.
        target.format = passes[i].floatTarget ? GL_RGBA32F : GL_RGBA8;
        // Only used, non-persistent passes take pool slots, numbered in pass order: for targeted
        // passes A (persistent), B and C, B gets slot 0 and C gets slot 1.
        if (target.used && !target.persistent) target.slot = nextSlot++;
    }
}

bool IsfPassTargets::Ensure(int pass, int width, int height) {
    Target& target = targets_[static_cast<std::size_t>(pass)];
    if (!target.used) return true;
    if (!target.persistent) return SharedTargetPool::Acquire(target.pooled, width, height, target.format, target.slot);
    const ffglex::RenderTarget& current = target.pair.Current();
    // An unchanged size keeps the pair's contents, so what a pass wrote survives into the next
    // frame.
    if (target.pair.Present() && current.Width() == width && current.Height() == height) return true;
    // A new size starts from transparent black, as a persistent buffer does.
    if (!target.pair.Create(width, height, target.format)) return false;
    target.pair.Clear();
    return true;
}

const ffglex::RenderTarget* IsfPassTargets::WriteTarget(int pass) const {
    const Target& target = targets_[static_cast<std::size_t>(pass)];
    if (!target.used) return nullptr;
    if (!target.persistent) return SharedTargetPool::Target(target.pooled);
    // Null while the pair's write side is not present.
    return target.pair.Next().Present() ? &target.pair.Next() : nullptr;
}

GLuint IsfPassTargets::ReadTexture(int pass) const {
    const Target& target = targets_[static_cast<std::size_t>(pass)];
    if (!target.used) return 0;
    if (!target.persistent) {
        const ffglex::RenderTarget* pooled = SharedTargetPool::Target(target.pooled);
        return pooled != nullptr ? pooled->Texture() : 0;
    }
    return target.pair.Current().Texture();
}

int IsfPassTargets::Width(int pass) const {
    const ffglex::RenderTarget* target = WriteTarget(pass);
    return target != nullptr ? target->Width() : 0;
}

int IsfPassTargets::Height(int pass) const {
    const ffglex::RenderTarget* target = WriteTarget(pass);
    return target != nullptr ? target->Height() : 0;
}

// A pooled target is read where it was written, so only a persistent pair needs to swap.
void IsfPassTargets::Written(int pass) {
    Target& target = targets_[static_cast<std::size_t>(pass)];
    if (target.persistent) target.pair.Flip();
}

void IsfPassTargets::Release() {
    for (Target& target : targets_) {
        SharedTargetPool::Release(target.pooled);
        target.pair.Release();
    }
}

}  // namespace zelto
