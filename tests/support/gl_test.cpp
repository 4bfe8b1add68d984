/*
 * Before each GlTest test, makes the process's shared GL context current; a HostError from that
 * fails the test with its message.
 */
#include "tests/support/gl_test.h"

#include "host/gl_context.h"
#include "host/host_error.h"

namespace zelto::test {

void GlTest::SetUp() {
    try {
        host::GlContext::Shared().MakeCurrent();
    } catch (const host::HostError& error) {
        FAIL() << "no OpenGL 4.1 core context: " << error.what();
    }
}

}  // namespace zelto::test
