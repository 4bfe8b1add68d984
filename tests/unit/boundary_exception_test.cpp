// The boundary swallows an exception from the plugin's code, answers failure and logs it once
// through the host's log function. A factory that throws stands in for any fault.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "sdk/log.h"
#include "sdk/plugin_dispatch.h"

namespace {

std::vector<std::string>& Logged() {
    static std::vector<std::string> lines;
    return lines;
}

ffgl::Value ThrowingFactory(CFFGLPlugin**) { throw std::runtime_error("factory exploded"); }

TEST(BoundaryException, IsAnsweredAsFailureAndLoggedOnce) {
    ffglex::PluginDescription description{};
    description.factory = &ThrowingFactory;
    ffglex::RegisterPlugin(description);
    ffglex::SetHostLogFunction([](const char* message) { Logged().emplace_back(message); });

    // The parameter count needs the prototype, which the factory makes.
    EXPECT_EQ(ffglex::Dispatch(ffgl::kGetNumParameters, 0, nullptr), ffgl::kFailure);
    EXPECT_EQ(ffglex::Dispatch(ffgl::kGetNumParameters, 0, nullptr), ffgl::kFailure);
    EXPECT_EQ(ffglex::Dispatch(ffgl::kGetParameterName, 0, nullptr), 0u) << "a pointer answer fails as null";
    ffglex::SetHostLogFunction(nullptr);

    ASSERT_EQ(Logged().size(), 1u) << "logged once, not at every request";
    EXPECT_NE(Logged()[0].find("factory exploded"), std::string::npos) << Logged()[0];
    EXPECT_NE(Logged()[0].find("request 4"), std::string::npos) << Logged()[0];
}

}  // namespace
