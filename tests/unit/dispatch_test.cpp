// The plugin's answers to the host's requests that need no GL context, through the real
// library and its exported entry point.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "host/plugin_library.h"

namespace {

using ffgl::kFailure;
using ffgl::kSuccess;
using zelto::host::PluginLibrary;

class Dispatch : public testing::Test {
protected:
    // One library for the whole suite, owned through the raw pointer release() returns and deleted
    // after the last test, so the plugin's state carries over between tests here.
    static void SetUpTestSuite() { library_ = PluginLibrary::Load(ZELTO_PLUGIN_PATH).release(); }
    static void TearDownTestSuite() {
        delete library_;
        library_ = nullptr;
    }
    PluginLibrary& Plugin() { return *library_; }
    static PluginLibrary* library_;
};
PluginLibrary* Dispatch::library_ = nullptr;

TEST_F(Dispatch, IdentityAndExtendedInformation) {
    const auto info = Plugin().Info();
    ASSERT_TRUE(info);
    EXPECT_EQ(info->apiMajor, 2u);
    EXPECT_EQ(info->apiMinor, 1u);
    EXPECT_EQ(info->uniqueId, "Q7K2");
    EXPECT_EQ(info->name, "Zelto Korvo");
    EXPECT_EQ(info->pluginType, ffgl::kEffect);
    // The name field is NUL-padded after the name.
    const auto* raw = ffgl::ToPointer<const ffgl::PluginInfo>(Plugin().Call(ffgl::kGetInfo));
    // "Zelto Korvo" has 11 characters, so every byte from index 11 up to 15 must be NUL.
    for (int i = 11; i < 16; ++i) EXPECT_EQ(raw->name[i], '\0');

    const auto extended = Plugin().ExtendedInfo();
    ASSERT_TRUE(extended);
    EXPECT_EQ(extended->versionMajor, 1u);
    EXPECT_EQ(extended->versionMinor, 0u);
    EXPECT_EQ(extended->description, "");
    EXPECT_EQ(extended->about, "");
    EXPECT_EQ(extended->extendedDataSize, 0u);
    EXPECT_EQ(extended->extendedData, nullptr);
}

TEST_F(Dispatch, Capabilities) {
    // Only these three capabilities answer 1; top-left orientation and the sampled other codes, up
    // to 1000, answer 0.
    EXPECT_EQ(Plugin().Capability(ffgl::kCapSetTime), 1u);
    EXPECT_EQ(Plugin().Capability(ffgl::kCapMinimumInputFrames), 1u);
    EXPECT_EQ(Plugin().Capability(ffgl::kCapMaximumInputFrames), 1u);
    EXPECT_EQ(Plugin().Capability(ffgl::kCapTopLeftTextureOrientation), 0u);
    for (std::uint32_t other : {0u, 1u, 4u, 6u, 12u, 17u, 1000u}) EXPECT_EQ(Plugin().Capability(other), 0u) << other;
}

TEST_F(Dispatch, PrototypeLifecycleAroundInitialiseAndDeinitialise) {
    // The count comes from a prototype built on demand and dropped by Deinitialise, so the same
    // query after Deinitialise must rebuild it.
    EXPECT_EQ(Plugin().ParameterCount(), 23u) << "a count before any instance builds the prototype";
    EXPECT_EQ(Plugin().Deinitialise(), kSuccess);
    EXPECT_EQ(Plugin().ParameterCount(), 23u) << "a query after code 2 builds a new prototype";
    EXPECT_EQ(Plugin().Deinitialise(), kSuccess);
    // A second Initialise in a row is accepted, not refused.
    EXPECT_EQ(Plugin().Initialise(), kSuccess);
    EXPECT_EQ(Plugin().Initialise(), kSuccess);
    EXPECT_EQ(Plugin().ParameterName(0).value_or(""), "Copies");
    EXPECT_EQ(Plugin().Deinitialise(), kSuccess);
    EXPECT_EQ(Plugin().Deinitialise(), kSuccess) << "deinitialising twice is harmless";
}

TEST_F(Dispatch, ParameterTableQueries) {
    // The subjects by name; the name query itself is checked at the table's last index.
    auto index = [this](const char* name) { return Plugin().FindParameter(name).value_or(~0u); };
    const std::uint32_t copies = index("Copies"), offset = index("Offset"), angle = index("Angle"),
                        dispersion = index("Dispersion"), material = index("Material"),
                        maskSource = index("Mask_Source");
    // With 23 parameters the last index is 22.
    EXPECT_EQ(Plugin().ParameterName(Plugin().ParameterCount() - 1).value_or(""), "Render_Scale");
    EXPECT_FLOAT_EQ(Plugin().ParameterDefaultFloat(offset), 0.12f);
    EXPECT_EQ(Plugin().ParameterType(copies), ffgl::kTypeStandard);
    EXPECT_EQ(Plugin().ParameterType(material), ffgl::kTypeOption);
    const auto range = Plugin().Range(angle);
    ASSERT_TRUE(range);
    EXPECT_FLOAT_EQ(range->min, 0.f);
    EXPECT_FLOAT_EQ(range->max, 360.f);
    // Material's 12 elements run from index 0 to 11; element 11 is "Digital" with value 11.0.
    EXPECT_EQ(Plugin().ElementCount(material), 12u);
    // A standard parameter has no elements.
    EXPECT_EQ(Plugin().ElementCount(copies), 0u);
    EXPECT_EQ(Plugin().ElementName(material, 11).value_or(""), "Digital");
    EXPECT_FLOAT_EQ(Plugin().ElementValue(material, 11), 11.f);
    EXPECT_EQ(Plugin().ElementName(maskSource, 0).value_or(""), "Alpha (ZeltoAlpha)");
    EXPECT_EQ(Plugin().ParameterUsage(dispersion), 0u);
    EXPECT_EQ(Plugin().ParameterVisibility(dispersion), 1u);
    // An empty group name is an answer of its own, distinct from the "?" an absent one would give.
    EXPECT_EQ(Plugin().ParameterGroup(dispersion).value_or("?"), "");
    // Unsupported queries answer 0 for counts and pointers and kFailure for records the host
    // passes in.
    EXPECT_EQ(Plugin().Call(ffgl::kGetNumFileExtensions, 3), 0u);
    EXPECT_EQ(Plugin().Call(ffgl::kGetNumElementSeparators, material), 0u);
    ffgl::ElementReference separator{material, 0};
    EXPECT_EQ(Plugin().Call(ffgl::kGetElementSeparator, ffgl::FromPointer(&separator)), kFailure);
    EXPECT_EQ(Plugin().Call(ffgl::kGetPluginShortName), 0u);
    ffgl::Thumbnail thumbnail{64, 64, nullptr};
    EXPECT_EQ(Plugin().Thumbnail(thumbnail), kFailure);
}

TEST_F(Dispatch, OutOfRangeIndicesAndNullRecordsFailCleanly) {
    const std::uint32_t bad = Plugin().ParameterCount();  // one past the last
    const std::uint32_t material = Plugin().FindParameter("Material").value_or(~0u);
    // From one past the end all the way to 0xFFFFFFFF, optional-returning queries give no value.
    EXPECT_FALSE(Plugin().ParameterName(bad));
    EXPECT_FALSE(Plugin().ParameterName(0xFFFFFFFFu));
    EXPECT_EQ(Plugin().ParameterDefault(bad), kFailure);
    EXPECT_EQ(Plugin().ParameterType(bad), kFailure);
    EXPECT_FALSE(Plugin().Range(bad));
    EXPECT_EQ(Plugin().ElementCount(bad), kFailure);
    // 12 is one past Material's last element.
    EXPECT_FALSE(Plugin().ElementName(material, 12));
    EXPECT_FALSE(Plugin().ElementName(bad, 0));
    EXPECT_FALSE(Plugin().ParameterGroup(bad));
    for (std::uint32_t code : {ffgl::kGetRange, ffgl::kGetElementName, ffgl::kGetElementDefault,
                               ffgl::kGetParameterGroup, ffgl::kInstantiateGL, ffgl::kGetElementSeparator}) {
        // Input 0 gives these record-taking codes a null record; each must answer kFailure or a
        // null pointer, which reads as 0.
        const ffgl::Value answer = Plugin().Call(code, 0);
        EXPECT_TRUE(answer == kFailure || answer == 0u) << "code " << code;
    }
}

TEST_F(Dispatch, RetiredUnknownAndInstanceCodesWithoutAnInstanceFail) {
    // Each of these codes must fail with no instance; 0xFFFFFFFF checks the top of the range.
    for (std::uint32_t code : {1u, 3u, 11u, 12u, 14u, 24u, 30u, 52u, 99u, 0xFFFFFFFFu})
        EXPECT_EQ(Plugin().Call(code, 0), kFailure) << "code " << code;
    // Real records for the requests that take pointers, so a refusal comes from the missing
    // instance and not from a null input.
    double seconds = 1.0;
    ffgl::BeatInfo beat{120.f, 0.5f};
    ffgl::Viewport viewport{0, 0, 64, 64};
    // Zeroed so the strlen check at the end shows no call wrote a name into it.
    char buffer[32] = {0};
    ffgl::StringRequest request{0, buffer, sizeof buffer};
    struct Case {
        std::uint32_t code;
        ffgl::Value input;
    } cases[] = {
        {ffgl::kGetParameterDisplay, 0}, {ffgl::kSetParameter, 0},
        {ffgl::kGetParameter, 0},        {ffgl::kGetInputStatus, 0},
        {ffgl::kProcessOpenGL, 0},       {ffgl::kDeinstantiateGL, 0},
        {ffgl::kSetTime, ffgl::FromPointer(&seconds)},
        {ffgl::kConnect, 0},             {ffgl::kDisconnect, 0},
        {ffgl::kResize, ffgl::FromPointer(&viewport)},
        {ffgl::kSetBeatInfo, ffgl::FromPointer(&beat)},
        {ffgl::kSetHostInfo, 0},         {ffgl::kSetSampleRate, 48000},
        {ffgl::kGetParameterEvents, 0},  {ffgl::kSetElementValue, 0},
        {ffgl::kEnablePluginCap, 16},    {ffgl::kGetParameterDisplayName, ffgl::FromPointer(&request)},
    };
    for (const Case& c : cases) {
        // A null instance is refused for every instance request; kGetParameterDisplay may answer
        // with a null pointer instead, which is 0.
        const ffgl::Value answer = Plugin().Call(c.code, c.input, nullptr);
        EXPECT_TRUE(answer == kFailure || (c.code == ffgl::kGetParameterDisplay && answer == 0u))
            << "code " << c.code;
        // A handle the plugin never gave out is refused the same way.
        int notAnInstance = 0;
        // A local int's address was never handed out by the plugin, so it must be refused like
        // null.
        const ffgl::Value stranger = Plugin().Call(c.code, c.input, &notAnInstance);
        EXPECT_TRUE(stranger == kFailure || (c.code == ffgl::kGetParameterDisplay && stranger == 0u))
            << "code " << c.code;
    }
    // Neither call of the display-name request wrote into buffer.
    EXPECT_EQ(std::strlen(buffer), 0u);
}

TEST_F(Dispatch, SetLogCallbackAcceptsAnyPointer) {
    // The library must export the log-callback entry; a null and a real function are both taken,
    // and queries still answer afterwards.
    ASSERT_TRUE(Plugin().HasSetLogCallback());
    Plugin().SetLogCallback(nullptr);
    Plugin().SetLogCallback([](const char*) {});
    EXPECT_EQ(Plugin().ParameterCount(), 23u);
}

}  // namespace
