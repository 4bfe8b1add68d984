// Finding FFGL plugins and planning their elements, without GStreamer: names, properties, the
// folders, and the describing child process that survives plugins that crash or hang.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <string>

#include "gst/plugin_scan.h"
#include "gst/property_plan.h"
#include "sdk/ffgl_abi.h"

namespace zelto::gst {
namespace {

TEST(GstNames, CanonicalNamesFollowGStreamersConvention) {
    // Runs of separators and punctuation become one hyphen, and those at either end are dropped.
    // Letters are lowercased and non-ASCII bytes removed, so "été" leaves only "t". Empty and
    // all-separator names give "".
    const std::pair<const char*, const char*> cases[] = {
        {"Motion_Sens", "motion-sens"}, {"Volume 3D", "volume-3d"}, {"  Mix  ", "mix"},
        {"Luma__Key!", "luma-key"},     {"RGB-Split", "rgb-split"},  {"\xC3\xA9t\xC3\xA9", "t"},
        {"", ""},                       {"___", ""},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(CanonicalName(text), expected) << text;
}

// Builds a parameter description with only the fields these tests need. The range is 0 to 1 unless
// given.
host::ParameterDescription Parameter(std::uint32_t index, const char* name, std::uint32_t type, float defaultValue,
                                     float min = 0.0f, float max = 1.0f) {
    host::ParameterDescription parameter;
    parameter.index = index;
    parameter.name = name;
    parameter.type = type;
    parameter.defaultValue = defaultValue;
    parameter.min = min;
    parameter.max = max;
    return parameter;
}

TEST(GstNames, PropertiesAvoidTakenNamesAndEachOther) {
    host::PluginDescription plugin;
    plugin.parameters = {Parameter(0, "Name", ffgl::kTypeStandard, 0.5f), Parameter(1, "3D Depth", ffgl::kTypeStandard, 0.5f),
                         Parameter(2, "Mix", ffgl::kTypeStandard, 0.5f), Parameter(3, "mix", ffgl::kTypeStandard, 0.5f),
                         Parameter(4, "???", ffgl::kTypeStandard, 0.5f)};
    // "name" and "qos" stand in for properties the element already has; the lambda reports them as
    // taken.
    const std::set<std::string> reserved = {"name", "qos"};
    const std::vector<PropertyPlan> plans =
        PlanProperties(plugin, [&](const std::string& name) { return reserved.count(name) != 0; });
    ASSERT_EQ(plans.size(), 5u);
    EXPECT_EQ(plans[0].name, "param-name");
    EXPECT_EQ(plans[1].name, "param-3d-depth");
    EXPECT_EQ(plans[2].name, "mix");
    EXPECT_EQ(plans[3].name, "mix-3");
    EXPECT_EQ(plans[4].name, "param-4");
}

TEST(GstNames, ElementNamesComeFromThePluginNameThenItsId) {
    host::PluginDescription plugin;
    plugin.name = "Zelto Korvo";
    plugin.uniqueId = "Q7K2";
    std::set<std::string> taken;
    const auto isTaken = [&](const std::string& name) { return taken.count(name) != 0; };
    // The first choice is "ffgl-" plus the canonical plugin name. If that is taken, the lowercased
    // unique ID is appended; if that is also taken, a counter starting at 2 is appended. A name
    // with no usable characters falls back to the ID alone.
    EXPECT_EQ(ElementNameFor(plugin, isTaken), "ffgl-zelto-korvo");
    taken.insert("ffgl-zelto-korvo");
    EXPECT_EQ(ElementNameFor(plugin, isTaken), "ffgl-zelto-korvo-q7k2");
    taken.insert("ffgl-zelto-korvo-q7k2");
    EXPECT_EQ(ElementNameFor(plugin, isTaken), "ffgl-zelto-korvo-2");
    plugin.name = "***";
    EXPECT_EQ(ElementNameFor(plugin, isTaken), "ffgl-q7k2");
}

TEST(GstProperties, KindsRangesAndDefaultsFollowTheParameter) {
    host::PluginDescription plugin;
    // The cases: Amount's default of 1.5 lies above its maximum of 1. Count is an integer with
    // range 0.5 to 9.5 and default 2.6, which the expectations turn into 1 to 9 with default 3.
    // Mode's default of 0.7 is 0.2 from "Half" and 0.3 from "Full", so option 1 is expected.
    plugin.parameters = {Parameter(0, "Amount", ffgl::kTypeStandard, 1.5f, 0.0f, 1.0f),
                         Parameter(1, "Count", ffgl::kTypeInteger, 2.6f, 0.5f, 9.5f),
                         Parameter(2, "On", ffgl::kTypeBoolean, 1.0f), Parameter(3, "Hit", ffgl::kTypeEvent, 0.0f),
                         Parameter(4, "Mode", ffgl::kTypeOption, 0.7f), Parameter(5, "Title", ffgl::kTypeText, 0.0f),
                         Parameter(6, "Bins", ffgl::kTypeBuffer, 0.0f), Parameter(7, "Hue", ffgl::kTypeHue, 0.3f)};
    plugin.parameters[4].options = {{"Off", 0.0f}, {"Half", 0.5f}, {"Full", 1.0f}};
    plugin.parameters[5].defaultText = "hi";
    plugin.parameters[6].elementCount = 16;
    const std::vector<PropertyPlan> plans = PlanProperties(plugin, [](const std::string&) { return false; });
    ASSERT_EQ(plans.size(), 8u);
    // A default outside the plugin's range widens the range rather than be clamped away.
    EXPECT_EQ(plans[0].kind, PropertyKind::kFloat);
    EXPECT_FLOAT_EQ(plans[0].max, 1.5f);
    EXPECT_EQ(plans[1].kind, PropertyKind::kInteger);
    EXPECT_FLOAT_EQ(plans[1].min, 1.0f);
    EXPECT_FLOAT_EQ(plans[1].max, 9.0f);
    EXPECT_FLOAT_EQ(plans[1].defaultValue, 3.0f);
    EXPECT_EQ(plans[2].kind, PropertyKind::kBoolean);
    EXPECT_FLOAT_EQ(plans[2].defaultValue, 1.0f);
    // An event parameter is planned as a boolean property, the same as "On".
    EXPECT_EQ(plans[3].kind, PropertyKind::kBoolean);
    EXPECT_EQ(plans[4].kind, PropertyKind::kOption);
    EXPECT_EQ(plans[4].defaultOption, 1);  // the element nearest the default value
    EXPECT_EQ(plans[5].kind, PropertyKind::kText);
    EXPECT_EQ(plans[5].defaultText, "hi");
    EXPECT_EQ(plans[6].kind, PropertyKind::kFloatArray);
    EXPECT_EQ(plans[6].elementCount, 16u);
    EXPECT_EQ(plans[7].kind, PropertyKind::kFloat);
    // An option parameter without options is a plain number.
    EXPECT_EQ(KindOf(ffgl::kTypeOption, false), PropertyKind::kFloat);
}

TEST(GstScan, FoldersComeFromThePathVariableElseTheDefaults) {
    // The variable is split on ':' and empty entries are skipped. A set but empty variable gives
    // no folders at all. Only a null (unset) variable falls back to the defaults, which start
    // under the given home folder.
    EXPECT_EQ(PluginFolders("/a::/b/c", "/home/vj"), (std::vector<std::string>{"/a", "/b/c"}));
    EXPECT_TRUE(PluginFolders("", "/home/vj").empty());
    const std::vector<std::string> defaults = PluginFolders(nullptr, "/home/vj");
    ASSERT_FALSE(defaults.empty());
    EXPECT_EQ(defaults.front(), "/home/vj/.local/lib/ffgl");
    EXPECT_EQ(defaults, DefaultPluginFolders("/home/vj"));
}

TEST(GstScan, PluginsThatCrashOrHangWhileTheyDescribeThemselvesAreSkipped) {
    const std::string folder = ZELTO_GST_PROBES;
    // The files are a plugin that crashes, one that hangs, one that does not exist, and one that
    // works, so that each way of failing is exercised in one scan.
    const std::vector<std::string> files = {folder + "/gst_crasher.so", folder + "/gst_hanger.so",
                                            folder + "/missing.so", folder + "/gst_probe.so"};
    const auto begin = std::chrono::steady_clock::now();
    // Each file gets 1500 ms to answer. The 30-second bound checks that the hanging plugin was cut
    // off instead of blocking the scan.
    const ScanResult scan = DescribeFiles(ZELTO_GST_DESCRIBE, files, std::chrono::milliseconds(1500));
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(30));

    ASSERT_EQ(scan.plugins.size(), 1u);
    const host::PluginDescription& probe = scan.plugins[0];
    EXPECT_EQ(probe.name, "Gst Probe");
    EXPECT_EQ(probe.uniqueId, "GSTP");
    EXPECT_EQ(probe.file, files[3]);
    EXPECT_TRUE(probe.takesHostTime);
    EXPECT_EQ(probe.versionMinor, 2u);
    ASSERT_EQ(probe.parameters.size(), 9u);
    EXPECT_EQ(probe.parameters[4].options.size(), 3u);
    EXPECT_EQ(probe.parameters[5].defaultText, "hello");
    EXPECT_EQ(probe.parameters[6].elementCount, 8u);
    EXPECT_FLOAT_EQ(probe.parameters[0].max, 2.0f);

    // Skipped files are reported in the order they were given, each with its path and reason: the
    // signal that ended the child, the timeout, or the load failure.
    ASSERT_EQ(scan.skipped.size(), 3u);
    EXPECT_NE(scan.skipped[0].find("gst_crasher.so: ended the describing process (signal 11"), std::string::npos)
        << scan.skipped[0];
    EXPECT_NE(scan.skipped[1].find("gst_hanger.so: did not answer within 1500 ms"), std::string::npos)
        << scan.skipped[1];
    EXPECT_NE(scan.skipped[2].find("missing.so: cannot load plugin"), std::string::npos) << scan.skipped[2];
}

TEST(GstScan, AMissingHelperSkipsEveryFileWithTheReason) {
    // Without a describing program nothing can be described, so every file is skipped and the
    // reason names the program that could not be run.
    const ScanResult scan = DescribeFiles("/nonexistent/zelto-ffgl-describe", {"a.so", "b.so"},
                                          std::chrono::milliseconds(1000));
    EXPECT_TRUE(scan.plugins.empty());
    ASSERT_EQ(scan.skipped.size(), 2u);
    EXPECT_NE(scan.skipped[0].find("cannot run /nonexistent/zelto-ffgl-describe"), std::string::npos)
        << scan.skipped[0];
}

}  // namespace
}  // namespace zelto::gst
