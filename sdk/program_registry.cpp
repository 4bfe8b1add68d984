#include "sdk/program_registry.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

namespace ffglex {

struct RegistryEntry {
    void* context = nullptr;
    std::string key;
    GLuint program = 0;
    int holders = 0;
};

namespace {

struct Registry {
    std::mutex mutex;
    std::vector<std::unique_ptr<RegistryEntry>> entries;
};

Registry& TheRegistry() {
    static Registry registry;  // never destroyed before the last plugin call
    return registry;
}

}  // namespace

std::string ProgramRegistry::MakeKey(const std::string& vertex, const std::string& geometry,
                                     const std::string& fragment, const std::string* varyings,
                                     std::size_t varyingCount) {
    std::string key;
    key.reserve(vertex.size() + geometry.size() + fragment.size() + 3);
    key += vertex;
    key += '\x01';
    key += geometry;
    key += '\x01';
    key += fragment;
    key += '\x01';
    for (std::size_t i = 0; i < varyingCount; ++i) {
        key += varyings[i];
        key += '\x02';
    }
    return key;
}

RegistryEntry* ProgramRegistry::Acquire(void* context, const std::string& key) {
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    for (auto& entry : registry.entries) {
        // An entry whose program was deleted behind our back is skipped, not reused.
        if (entry->context == context && entry->key == key && glIsProgram(entry->program)) {
            ++entry->holders;
            return entry.get();
        }
    }
    return nullptr;
}

RegistryEntry* ProgramRegistry::Insert(void* context, std::string key, GLuint program) {
    auto entry = std::make_unique<RegistryEntry>();
    entry->context = context;
    entry->key = std::move(key);
    entry->program = program;
    entry->holders = 1;
    RegistryEntry* raw = entry.get();
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    registry.entries.push_back(std::move(entry));
    return raw;
}

void ProgramRegistry::Release(RegistryEntry* entry) {
    if (entry == nullptr) return;
    std::unique_ptr<RegistryEntry> removed;
    {
        Registry& registry = TheRegistry();
        std::lock_guard<std::mutex> lock(registry.mutex);
        if (--entry->holders > 0) return;
        auto it = std::find_if(registry.entries.begin(), registry.entries.end(),
                               [entry](const auto& held) { return held.get() == entry; });
        if (it == registry.entries.end()) return;
        removed = std::move(*it);
        registry.entries.erase(it);
    }
    if (glIsProgram(removed->program)) glDeleteProgram(removed->program);
}

GLuint ProgramRegistry::ProgramOf(const RegistryEntry* entry) {
    return entry != nullptr ? entry->program : 0;
}

std::size_t ProgramRegistry::EntryCount() {
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    return registry.entries.size();
}

int ProgramRegistry::HolderCount(void* context, const std::string& key) {
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    int holders = 0;
    for (auto& entry : registry.entries)
        if (entry->context == context && entry->key == key) holders += entry->holders;
    return holders;
}

}  // namespace ffglex
