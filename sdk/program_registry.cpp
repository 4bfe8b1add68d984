/*
 * Keeps one registry of GL program entries shared across instances, keyed by context and composed
 * source text. A caller builds a key with MakeKey and asks Acquire for a shareable entry; on a
 * miss it compiles its own program and records it with Insert. Each holder later calls Release,
 * and the last release deletes the GL objects. Entry and ProgramOf read an entry through its
 * handle.
 */
#include "sdk/program_registry.h"

namespace ffglex {
namespace {

ContextRegistry<ProgramEntry>& TheRegistry() {
    static ContextRegistry<ProgramEntry> registry;  // never destroyed before the last plugin call
    return registry;
}

}  // namespace

std::string ProgramRegistry::MakeKey(const std::string& vertex, const std::string& geometry,
                                     const std::string& fragment, const std::string* varyings,
                                     std::size_t varyingCount) {
    std::string key;
    key.reserve(vertex.size() + geometry.size() + fragment.size() + 3);
    key += vertex;
    // The separators keep the fields apart: vertex "ab" with geometry "c" gives ab, 0x01, c, which
    // differs from vertex "a" with geometry "bc".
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

ProgramRegistry::Handle ProgramRegistry::Acquire(void* context, const std::string& key) {
    return TheRegistry().Acquire(context, [&key](const ProgramEntry& entry) {
        // A failed link is not shared, and neither is a program deleted behind our back.
        if (entry.key != key) return false;
        // A program still linking is shared, so the link runs once per context and key.
        if (entry.status == ProgramStatus::kLinking) return true;
        return entry.status == ProgramStatus::kLinked && glIsProgram(entry.program) == GL_TRUE;
    });
}

ProgramRegistry::Handle ProgramRegistry::Insert(void* context, ProgramEntry entry) {
    return TheRegistry().Insert(context, std::move(entry));
}

void ProgramRegistry::Release(Handle& handle) {
    std::optional<ProgramEntry> removed = TheRegistry().Release(handle);
    if (!removed) return;
    // Stages still attached from a background link are deleted along with the program; a 0 stage
    // marks an unused slot.
    for (GLuint stage : removed->stages)
        if (stage != 0) glDeleteShader(stage);
    if (glIsProgram(removed->program)) glDeleteProgram(removed->program);
}

ProgramEntry* ProgramRegistry::Entry(Handle handle) { return TheRegistry().Get(handle); }

GLuint ProgramRegistry::ProgramOf(Handle handle) {
    const ProgramEntry* entry = Entry(handle);
    return entry != nullptr && entry->status == ProgramStatus::kLinked ? entry->program : 0;
}

std::size_t ProgramRegistry::EntryCount() { return TheRegistry().EntryCount(); }

int ProgramRegistry::HolderCount(void* context, const std::string& key) {
    return TheRegistry().HolderCount(context, [&key](const ProgramEntry& entry) { return entry.key == key; });
}

}  // namespace ffglex
