// A process-wide store of reference-counted values keyed by GL context: the program registry
// and the shared target pool are both one. A user holds a Handle, an index plus the slot's
// generation; releasing the last hold frees the slot and moves its generation on, so a stale
// handle never reaches the value that later fills the slot. The store makes no GL call: the
// caller gets the released value back and deletes its GL objects itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <utility>

namespace ffglex {

struct RegistryHandle {
    std::uint32_t index = 0;
    std::uint32_t generation = 0;  // 0: refers to nothing

    constexpr RegistryHandle() = default;
    constexpr RegistryHandle(std::nullptr_t) {}  // NOLINT: "no handle" reads as null
    constexpr RegistryHandle(std::uint32_t slot, std::uint32_t slotGeneration)
        : index(slot), generation(slotGeneration) {}

    explicit operator bool() const { return generation != 0; }
    friend bool operator==(RegistryHandle a, RegistryHandle b) {
        return a.index == b.index && a.generation == b.generation;
    }
    friend bool operator!=(RegistryHandle a, RegistryHandle b) { return !(a == b); }
};

template <typename Value>
class ContextRegistry {
public:
    using Handle = RegistryHandle;

    // The first live entry of `context` that `matches` accepts gains a holder; none: a null handle.
    template <typename Match>
    Handle Acquire(void* context, Match&& matches) {
        std::lock_guard<std::mutex> lock(mutex_);
        for (std::size_t i = 0; i < slots_.size(); ++i) {
            Slot& slot = slots_[i];
            if (slot.holders > 0 && slot.context == context && matches(*slot.value)) {
                ++slot.holders;
                return {static_cast<std::uint32_t>(i), slot.generation};
            }
        }
        return {};
    }

    // Stores a new entry with one holder.
    Handle Insert(void* context, Value value) {
        std::lock_guard<std::mutex> lock(mutex_);
        std::size_t i = 0;
        while (i < slots_.size() && slots_[i].holders > 0) ++i;
        if (i == slots_.size()) slots_.emplace_back();
        Slot& slot = slots_[i];
        slot.context = context;
        slot.holders = 1;
        slot.value.emplace(std::move(value));
        return {static_cast<std::uint32_t>(i), slot.generation};
    }

    // Drops the hold and clears the handle. The last holder gets the value back.
    std::optional<Value> Release(Handle& handle) {
        std::lock_guard<std::mutex> lock(mutex_);
        Slot* slot = Find(handle);
        handle = {};
        if (slot == nullptr || --slot->holders > 0) return std::nullopt;
        std::optional<Value> value = std::move(slot->value);
        slot->value.reset();
        slot->context = nullptr;
        if (++slot->generation == 0) slot->generation = 1;  // 0 stays "nothing"
        return value;
    }

    // The value a live handle refers to; null for a null or stale handle, or one of another
    // context when `context` is given. Only the thread that owns the context touches an
    // entry's value, so no lock is held while it is used.
    Value* Get(Handle handle, const void* context = nullptr) {
        std::lock_guard<std::mutex> lock(mutex_);
        Slot* slot = Find(handle);
        if (slot == nullptr || (context != nullptr && slot->context != context)) return nullptr;
        return &*slot->value;
    }

    std::size_t EntryCount() {
        std::lock_guard<std::mutex> lock(mutex_);
        std::size_t count = 0;
        for (const Slot& slot : slots_) count += slot.holders > 0 ? 1 : 0;
        return count;
    }

    int HolderCount(Handle handle) {
        std::lock_guard<std::mutex> lock(mutex_);
        const Slot* slot = Find(handle);
        return slot != nullptr ? slot->holders : 0;
    }

    // Holders summed over the entries of `context` that `matches` accepts.
    template <typename Match>
    int HolderCount(void* context, Match&& matches) {
        std::lock_guard<std::mutex> lock(mutex_);
        int holders = 0;
        for (const Slot& slot : slots_)
            if (slot.holders > 0 && slot.context == context && matches(*slot.value)) holders += slot.holders;
        return holders;
    }

private:
    struct Slot {
        void* context = nullptr;
        int holders = 0;  // 0: the slot is free
        std::uint32_t generation = 1;
        std::optional<Value> value;
    };

    Slot* Find(Handle handle) {
        if (!handle || handle.index >= slots_.size()) return nullptr;
        Slot& slot = slots_[handle.index];
        return slot.holders > 0 && slot.generation == handle.generation ? &slot : nullptr;
    }

    std::mutex mutex_;
    std::deque<Slot> slots_;  // a slot keeps its index and address for life
};

}  // namespace ffglex
