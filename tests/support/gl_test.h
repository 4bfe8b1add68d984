// Test support for GL tests: every test of a GlTest fixture runs on the process's one shared
// context (see zelto::host::GlContext::Shared). A context that cannot be created FAILS the
// test with the reason; it never skips.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/gl_state_check.h"
#include "host/plugin_library.h"

namespace zelto::test {

class GlTest : public ::testing::Test {
protected:
    void SetUp() override;
};

// Use after plugin calls: fails the test with every GL state violation the library recorded
// since the last check, and clears them.
#define EXPECT_GL_STATE_CLEAN(library)                                                  \
    do {                                                                                \
        const std::vector<std::string> zeltoViolations = (library).TakeStateViolations(); \
        EXPECT_TRUE(zeltoViolations.empty()) << ::zelto::host::JoinViolations(zeltoViolations); \
    } while (false)

}  // namespace zelto::test
