// Process-wide registry of linked GL programs, shared per GL context and full source text.
// Every instance of an effect composes the same texts, so the second and later instances on
// a context take their programs from here instead of compiling them again. The registry is
// the one mutex-guarded structure of the plugin; compilation runs outside the lock.
#pragma once

#include <cstddef>
#include <string>

#include "sdk/gl.h"

namespace ffglex {

struct RegistryEntry;

class ProgramRegistry {
public:
    // The registry key: vertex, 0x01, geometry, 0x01, fragment, 0x01, then each transform
    // feedback varying followed by 0x02.
    static std::string MakeKey(const std::string& vertex, const std::string& geometry,
                               const std::string& fragment, const std::string* varyings,
                               std::size_t varyingCount);

    // Finds a live program for (context, key) and adds a holder; null when there is none.
    static RegistryEntry* Acquire(void* context, const std::string& key);
    // Records a freshly linked program with one holder.
    static RegistryEntry* Insert(void* context, std::string key, GLuint program);
    // Drops one holder; the last one removes the entry and deletes the program.
    static void Release(RegistryEntry* entry);

    static GLuint ProgramOf(const RegistryEntry* entry);
    // Entries currently held, for tests and diagnostics.
    static std::size_t EntryCount();
    static int HolderCount(void* context, const std::string& key);
};

}  // namespace ffglex
