#include "pass_core/shared_target_pool.h"

#include "sdk/platform.h"

namespace zelto {
namespace {

struct PoolTarget {
    int width = 0;
    int height = 0;
    GLenum format = GL_RGBA8;
    int slot = 0;
    ffglex::RenderTarget target;
};

// Created on first use and destroyed with the library, so that nothing of it outlives an
// unload (hosts unload and reload plugins when they rescan). By then every instance has given
// its targets back; an entry's destructor makes no GL call.
ffglex::ContextRegistry<PoolTarget>& Pool() {
    static ffglex::ContextRegistry<PoolTarget> pool;
    return pool;
}

bool Matches(const PoolTarget& entry, int width, int height, GLenum format, int slot) {
    return entry.width == width && entry.height == height && entry.format == format && entry.slot == slot &&
           entry.target.Present();
}

}  // namespace

bool SharedTargetPool::Acquire(Handle& handle, int width, int height) {
    return Acquire(handle, width, height, GL_RGBA8, 0);
}

bool SharedTargetPool::Acquire(Handle& handle, int width, int height, GLenum format, int slot) {
    void* context = ffglex::platform::CurrentGlContext();
    auto matches = [=](const PoolTarget& entry) { return Matches(entry, width, height, format, slot); };
    if (const PoolTarget* held = Pool().Get(handle, context); held != nullptr && matches(*held)) return true;
    Release(handle);
    if (Handle shared = Pool().Acquire(context, matches)) {
        handle = shared;
        return true;
    }
    PoolTarget entry;
    entry.width = width;
    entry.height = height;
    entry.format = format;
    entry.slot = slot;
    if (!entry.target.Create(width, height, format)) return false;
    handle = Pool().Insert(context, std::move(entry));
    return true;
}

void SharedTargetPool::Release(Handle& handle) {
    if (std::optional<PoolTarget> freed = Pool().Release(handle)) freed->target.Release();
}

const ffglex::RenderTarget* SharedTargetPool::Target(Handle handle) {
    const PoolTarget* entry = Pool().Get(handle);
    return entry != nullptr ? &entry->target : nullptr;
}

std::size_t SharedTargetPool::EntryCount() { return Pool().EntryCount(); }

int SharedTargetPool::ReferenceCount(Handle handle) { return Pool().HolderCount(handle); }

}  // namespace zelto
