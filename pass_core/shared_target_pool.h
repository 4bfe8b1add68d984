// Process-wide, reference-counted offscreen targets keyed by GL context, size, format and slot.
// The scaled-output target and the debris colour target of every instance (RGBA8, slot 0) come
// from here, so several instances at one size hold one target between them; an effect that
// needs several targets of one size and format in a frame takes one slot for each. An instance
// uses a pool target only inside one render call, which makes sharing within a context safe.
#pragma once

#include <cstddef>

#include "sdk/context_registry.h"
#include "sdk/render_target.h"

namespace zelto {

class SharedTargetPool {
public:
    // A user's reference to an entry, or none (a default handle). A handle whose entry was
    // freed refers to nothing, even once the entry's slot holds another target.
    using Handle = ffglex::RegistryHandle;

    // Makes `handle` refer to a present target of that size in the current GL context,
    // sharing an existing one when possible. False when no target could be made; the handle
    // then refers to nothing.
    static bool Acquire(Handle& handle, int width, int height);
    // The same for a target of `format` (GL_RGBA8, GL_RGBA16F, GL_RGBA32F) in `slot`.
    static bool Acquire(Handle& handle, int width, int height, GLenum format, int slot);
    // Drops the handle's reference; the last one frees the target.
    static void Release(Handle& handle);

    static const ffglex::RenderTarget* Target(Handle handle);
    static std::size_t EntryCount();
    static int ReferenceCount(Handle handle);
};

}  // namespace zelto
