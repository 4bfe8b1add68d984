// A ping-pong pair of render targets: the current member is the one written last. A pass
// writes Next() and then calls Flip(), so the member that was current becomes Previous().
#pragma once

#include "sdk/render_target.h"

namespace zelto {

class PingPongPair {
public:
    ffglex::RenderTarget& Current() { return members_[index_]; }
    ffglex::RenderTarget& Next() { return members_[1 - index_]; }
    const ffglex::RenderTarget& Current() const { return members_[index_]; }
    const ffglex::RenderTarget& Next() const { return members_[1 - index_]; }
    ffglex::RenderTarget& Member(int i) { return members_[i]; }
    const ffglex::RenderTarget& Member(int i) const { return members_[i]; }
    // The member before the last write: the previous frame's, once Flip() has run.
    const ffglex::RenderTarget& Previous() const { return members_[1 - index_]; }
    void Flip() { index_ = 1 - index_; }
    int Index() const { return index_; }

    bool Present() const { return members_[0].Present() && members_[1].Present(); }
    // Creates both members; all or nothing.
    bool Create(int width, int height, GLenum internalFormat) {
        if (members_[0].Create(width, height, internalFormat) &&
            members_[1].Create(width, height, internalFormat))
            return true;
        Release();
        return false;
    }
    void Clear() const {
        members_[0].Clear();
        members_[1].Clear();
    }
    void Release() {
        members_[0].Release();
        members_[1].Release();
        index_ = 0;
    }

private:
    ffglex::RenderTarget members_[2];
    int index_ = 0;
};

// A temporal pass blends with the previous member only once its countdown is below 1; the
// countdown is set to 2 whenever its targets are (re)made and decremented after each draw.
struct WarmUp {
    int countdown = 2;
    bool Warm() const { return countdown < 1; }
    void Restart() { countdown = 2; }
    void Step() {
        if (countdown > 0) --countdown;
    }
};

}  // namespace zelto
