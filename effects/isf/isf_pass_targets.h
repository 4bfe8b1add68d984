// The targets of an ISF shader's passes. A PERSISTENT pass keeps a ping-pong pair of its own
// that survives frames (written alternately, so a pass may read what it wrote last frame),
// cleared when it is made at a new size; any other pass borrows a target from the shared pool
// for the frame, one pool slot per such pass. RGBA8, or RGBA32F for a FLOAT pass.
#pragma once

#include <vector>

#include "pass_core/ping_pong.h"
#include "pass_core/shared_target_pool.h"
#include "isf/document.h"
#include "sdk/render_target.h"

namespace zelto {

class IsfPassTargets {
public:
    // One entry per pass of the document; passes without a TARGET get none.
    void Configure(const std::vector<isf::Pass>& passes);
    // Makes the pass's target(s) present at this size; false when the GL refused them.
    bool Ensure(int pass, int width, int height);
    // The target a pass draws into this frame, or null when it has none.
    const ffglex::RenderTarget* WriteTarget(int pass) const;
    // The texture later readers see: the last one written. 0 when the pass has no target.
    GLuint ReadTexture(int pass) const;
    int Width(int pass) const;
    int Height(int pass) const;
    // After a pass drew into its WriteTarget: that target becomes the one read.
    void Written(int pass);
    void Release();

private:
    struct Target {
        bool used = false;
        bool persistent = false;
        GLenum format = 0;
        int slot = 0;  // pool slot of a non-persistent pass
        SharedTargetPool::Handle pooled = nullptr;
        PingPongPair pair;  // a persistent pass's: Current() is read, Next() written
    };
    std::vector<Target> targets_;
};

}  // namespace zelto
