// The process's one shared context, whichever window system backs it.
#include <mutex>

#include "host/gl_context.h"
#include "host/host_error.h"

namespace zelto::host {

GlContext& GlContext::Shared() {
    static std::mutex mutex;
    // Never destroyed: tearing a context down from a static destructor races the driver's own
    // exit.
    static GlContext* shared = nullptr;
    static std::string failure;
    std::lock_guard<std::mutex> lock(mutex);
    if (shared == nullptr && failure.empty()) {
        try {
            shared = Create().release();
        } catch (const HostError& error) {
            failure = error.what();
        }
    }
    if (shared == nullptr) throw HostError(failure);
    return *shared;
}

}  // namespace zelto::host
