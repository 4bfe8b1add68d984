// A program linked in the background ahead of its first use, and where it stands: not started,
// linking, ready, or failed. A failure (a build that could not even start, or a link the shader
// object logged as failed) is remembered until Release, so a pass does not try the build again
// every frame; Release gives the program back and forgets the failure, so the next GL
// initialisation builds it anew. The blit, the stabilisation and its reveal, debris and the
// main program's variants hold their late programs in this.
#pragma once

#include <utility>

#include "sdk/shader.h"

namespace zelto {

class LateProgram {
public:
    enum class State { kNotStarted, kLinking, kReady, kFailed };

    // Starts the build unless it was started (or failed) already: `build` starts it on the
    // shader it is given, in the background or at once, and answers false when nothing could be
    // started. False when the program has failed.
    template <typename Build>
    bool Start(Build&& build) {
        if (!failed_ && !shader_.Holds() && !std::forward<Build>(build)(shader_)) failed_ = true;
        return !failed_;
    }
    // Where it stands now; a link that has finished is settled.
    State Poll();
    // The same, waiting for a link still running.
    State Wait();
    // Gives the program back and forgets a failure.
    void Release();
    // Gives the program back as failed: it is not built again until Release.
    void Fail();

    bool Ready() const { return shader_.IsReady(); }
    bool Failed() const { return failed_; }
    bool Linking() const { return shader_.IsPending(); }
    // Holds a program, linked or still linking.
    bool Holds() const { return shader_.Holds(); }
    const ffglex::Shader& Shader() const { return shader_; }

private:
    State Settle(bool wait);

    ffglex::Shader shader_;
    bool failed_ = false;
};

}  // namespace zelto
