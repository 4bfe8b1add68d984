#include "frame/shared_target_pool.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "sdk/platform.h"

namespace zelto {

struct PoolEntry {
    void* context = nullptr;
    int width = 0;
    int height = 0;
    GLenum format = GL_RGBA8;
    int slot = 0;
    int references = 1;
    ffglex::RenderTarget target;
};

namespace {

// Created on first use and destroyed with the library, so that nothing of it outlives an
// unload (hosts unload and reload plugins when they rescan). By then every instance has given
// its targets back; an entry's destructor makes no GL call. The host calls every instance from
// its one render thread, so it needs no lock.
std::vector<std::unique_ptr<PoolEntry>>& Entries() {
    static std::vector<std::unique_ptr<PoolEntry>> entries;
    return entries;
}

bool Matches(const PoolEntry& entry, void* context, int width, int height, GLenum format, int slot) {
    return entry.context == context && entry.width == width && entry.height == height &&
           entry.format == format && entry.slot == slot && entry.target.Present();
}

}  // namespace

bool SharedTargetPool::Acquire(Handle& handle, int width, int height) {
    return Acquire(handle, width, height, GL_RGBA8, 0);
}

bool SharedTargetPool::Acquire(Handle& handle, int width, int height, GLenum format, int slot) {
    void* context = ffglex::platform::CurrentGlContext();
    if (handle != nullptr && Matches(*handle, context, width, height, format, slot)) return true;
    Release(handle);
    for (auto& entry : Entries()) {
        if (Matches(*entry, context, width, height, format, slot)) {
            ++entry->references;
            handle = entry.get();
            return true;
        }
    }
    auto entry = std::make_unique<PoolEntry>();
    entry->context = context;
    entry->width = width;
    entry->height = height;
    entry->format = format;
    entry->slot = slot;
    if (!entry->target.Create(width, height, format)) return false;
    handle = entry.get();
    Entries().push_back(std::move(entry));
    return true;
}

void SharedTargetPool::Release(Handle& handle) {
    if (handle == nullptr) return;
    PoolEntry* entry = handle;
    handle = nullptr;
    if (--entry->references > 0) return;
    auto& entries = Entries();
    auto it = std::find_if(entries.begin(), entries.end(),
                           [entry](const auto& held) { return held.get() == entry; });
    if (it == entries.end()) return;
    (*it)->target.Release();
    entries.erase(it);
}

const ffglex::RenderTarget* SharedTargetPool::Target(Handle handle) {
    return handle != nullptr ? &handle->target : nullptr;
}

std::size_t SharedTargetPool::EntryCount() { return Entries().size(); }

int SharedTargetPool::ReferenceCount(Handle handle) {
    return handle != nullptr ? handle->references : 0;
}

}  // namespace zelto
