// A plugin registered through a provider, in this process: registering makes nothing, the first
// request that needs the description makes it once, and the parameter prototype comes from the
// prototype factory when the plugin has one.
#include <gtest/gtest.h>

#include <string>

#include "sdk/params.h"
#include "sdk/plugin_dispatch.h"

namespace {

int describeCalls = 0;
int prototypesMade = 0;
int instancesMade = 0;

// One parameter in the prototype, two in an instance, so the count tells which factory made it.
class CountedPlugin : public CFFGLPlugin {
public:
    explicit CountedPlugin(int parameters) : CFFGLPlugin(false) {
        for (int i = 0; i < parameters; ++i)
            AddParam(ffglqs::ParamRange::Create("p" + std::to_string(i), 0.f, {0.f, 1.f}));
    }
};

ffgl::Value MakePrototype(CFFGLPlugin** out) {
    ++prototypesMade;
    *out = new CountedPlugin(1);
    return ffgl::kSuccess;
}

ffgl::Value MakeInstance(CFFGLPlugin** out) {
    ++instancesMade;
    *out = new CountedPlugin(2);
    return ffgl::kSuccess;
}

ffglex::PluginDescription Describe() {
    ++describeCalls;
    ffglex::PluginDescription description{};
    description.info = {2, 1, {'L', 'A', 'Z', 'Y'}, "Described Later", ffgl::kSource};
    description.factory = &MakeInstance;
    description.prototypeFactory = &MakePrototype;
    return description;
}

TEST(PluginProvider, DescribesOnFirstNeedOnceAndMakesThePrototypeWithItsOwnFactory) {
    ffglex::Dispatch(ffgl::kDeinitialise, 0, nullptr);  // no prototype of an earlier registration
    describeCalls = prototypesMade = instancesMade = 0;
    ffglex::RegisterPluginProvider(&Describe);
    EXPECT_EQ(describeCalls, 0) << "registering describes nothing";

    const auto* info = ffgl::ToPointer<const ffgl::PluginInfo>(ffglex::Dispatch(ffgl::kGetInfo, 0, nullptr));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(std::string(info->name, 15), "Described Later");
    EXPECT_EQ(info->pluginType, static_cast<std::uint32_t>(ffgl::kSource));
    EXPECT_EQ(describeCalls, 1);
    EXPECT_EQ(prototypesMade + instancesMade, 0) << "the identity needs no effect";

    EXPECT_NE(ffglex::Dispatch(ffgl::kGetExtendedInfo, 0, nullptr), 0u);
    EXPECT_EQ(ffglex::RegisteredPluginName(), "Described Later");
    EXPECT_EQ(ffglex::Dispatch(ffgl::kGetNumParameters, 0, nullptr), 1u) << "the prototype factory's table";
    EXPECT_EQ(ffglex::Dispatch(ffgl::kInitialise, 0, nullptr), ffgl::kSuccess);
    EXPECT_EQ(prototypesMade, 1);
    EXPECT_EQ(instancesMade, 0);
    EXPECT_EQ(describeCalls, 1) << "described once";
    EXPECT_EQ(ffglex::Dispatch(ffgl::kDeinitialise, 0, nullptr), ffgl::kSuccess);
}

}  // namespace
