// Process-wide registry of GL programs, shared per GL context and full source text. Every
// instance of an effect composes the same texts, so the second and later instances on a
// context take their programs from here instead of compiling them again; a program still
// linking in the background is shared as well. The registry is the one mutex-guarded structure
// of the plugin; compilation runs outside the lock.
#pragma once

#include <cstddef>
#include <string>

#include "sdk/context_registry.h"
#include "sdk/gl.h"

namespace ffglex {

enum class ProgramStatus { kLinking, kLinked, kFailed };

struct ProgramEntry {
    std::string key;
    GLuint program = 0;
    ProgramStatus status = ProgramStatus::kLinked;
    // While linking in the background: the attached stages (vertex, geometry, fragment; 0 for
    // none), whose compile logs are read once the link is complete.
    GLuint stages[3] = {0, 0, 0};
};

class ProgramRegistry {
public:
    using Handle = RegistryHandle;

    // The registry key: vertex, 0x01, geometry, 0x01, fragment, 0x01, then each transform
    // feedback varying followed by 0x02.
    static std::string MakeKey(const std::string& vertex, const std::string& geometry,
                               const std::string& fragment, const std::string* varyings,
                               std::size_t varyingCount);

    // Finds a usable program for (context, key), linked or still linking, and adds a holder;
    // a null handle when there is none.
    static Handle Acquire(void* context, const std::string& key);
    // Records a program with one holder.
    static Handle Insert(void* context, ProgramEntry entry);
    // Drops one holder and clears the handle; the last one removes the entry and deletes the
    // program and any stage still attached.
    static void Release(Handle& handle);

    // The entry a live handle refers to, null otherwise; used on the context's own thread.
    static ProgramEntry* Entry(Handle handle);
    // The linked program, 0 while linking, after a failure or for a stale handle.
    static GLuint ProgramOf(Handle handle);
    // Entries currently held, for tests and diagnostics.
    static std::size_t EntryCount();
    static int HolderCount(void* context, const std::string& key);
};

}  // namespace ffglex
