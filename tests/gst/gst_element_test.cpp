// FFGL plugins as GStreamer elements, through real pipelines on GStreamer's GL library: what the
// scan registers and skips, properties from the plugin's parameters, values and controller
// keyframes reaching the plugin at their frame, the host's duties (alpha, orientation, host time,
// tempo, GL state, resizes), instances and GL objects over state cycles, and the three kinds.
// The probe plugin (probe_plugin.cpp) writes what it received into marker pixels of its bottom
// row, which is GStreamer's last row.
#include <gst/controller/controller.h>
#include <gst/base/gstbasesrc.h>
#include <gst/gl/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "host/gl_entry_points.h"
#include "host/gl_object_count.h"
#include "tests/gst/gst_test_support.h"

namespace zelto::gst_test {
namespace {

// Passed with every push; the timestamps the tests push step by 0.25 s, which is one frame at this
// rate, as in the keyframe loop's 2.0, 2.25, 2.5 and 2.75 s.
constexpr int kFramesPerSecond = 4;
// Used both to read the probe's counters through ProbeCounter and, in the rescan test, as the file
// that is copied in and later removed.
const std::string kProbe = "gst_probe.so";

// 8-bit channels: the probe's own values quantised once; pictures through the premultiplied
// conversion and back lose up to a step at half alpha.
constexpr int kMarkerTolerance = 1;
// The test that chains two probes allows twice this, because the picture goes through both
// elements' conversions.
constexpr int kRoundTripTolerance = 2;

// Clamps to 0..1 before scaling, so out-of-range values saturate: 1.2 gives 255, -0.1 gives 0, and
// 0.25 gives lround(63.75) = 64.
int Byte(double unit) { return static_cast<int>(std::lround(std::clamp(unit, 0.0, 1.0) * 255.0)); }

// Each channel is checked separately within the tolerance, and every message names the channel and
// the coordinates, so one bad pixel reports exactly where and what.
void ExpectPixel(const Frame& frame, std::uint32_t x, std::uint32_t y, int r, int g, int b, int a, int tolerance,
                 const char* what) {
    const std::uint8_t* p = frame.At(x, y);
    EXPECT_NEAR(p[0], r, tolerance) << what << " red at " << x << "," << y;
    EXPECT_NEAR(p[1], g, tolerance) << what << " green at " << x << "," << y;
    EXPECT_NEAR(p[2], b, tolerance) << what << " blue at " << x << "," << y;
    EXPECT_NEAR(p[3], a, tolerance) << what << " alpha at " << x << "," << y;
}

// The probe's marker i sits in FFGL's first row: GStreamer's last.
void ExpectMarker(const Frame& frame, std::uint32_t index, double r, double g, double b, const char* what) {
    // Markers are always expected opaque, and they are held to the tighter marker tolerance, not
    // the round-trip one.
    ExpectPixel(frame, index, frame.height - 1, Byte(r), Byte(g), Byte(b), 255, kMarkerTolerance, what);
}

// An input with colour that tells rows and columns apart, and a half-transparent block.
Frame Pattern(std::uint32_t width, std::uint32_t height) {
    // Width and height must be at least 2: a size of 1 makes the divisors below zero.
    Frame frame(width, height);
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            std::uint8_t* p = frame.At(x, y);
            // Red rises with x and green with y, so a mirrored or flipped output fails the copy
            // check; at width 32, x = 16 gives 16 * 255 / 31 = 131.
            p[0] = static_cast<std::uint8_t>(x * 255 / (width - 1));
            p[1] = static_cast<std::uint8_t>(y * 255 / (height - 1));
            p[2] = 90;
            // The half-transparent quadrant is the top right in GStreamer's rows, so alpha
            // handling and orientation are both tested by the copy check.
            p[3] = (x >= width / 2 && y < height / 2) ? 128 : 255;
        }
    }
    return frame;
}

// Everything away from the probe's markers is its input, copied.
void ExpectCopy(const Frame& output, const Frame& input, int tolerance) {
    ASSERT_EQ(output.width, input.width);
    ASSERT_EQ(output.height, input.height);
    // y + 1 < height keeps the last row, where the markers sit, out of the comparison; every third
    // pixel in each direction is sampled, so at height 18 the rows checked are 0, 3, 6, 9, 12 and
    // 15.
    for (std::uint32_t y = 0; y + 1 < input.height; y += 3) {
        for (std::uint32_t x = 0; x < input.width; x += 3) {
            const std::uint8_t* p = input.At(x, y);
            ExpectPixel(output, x, y, p[0], p[1], p[2], p[3], tolerance, "copied input");
        }
    }
}

// The names "in", "fx" and "out" are what the tests push to, fetch and pull from; sync=false lets
// the sink hand frames over without waiting on the clock.
const char* kProbePipeline =
    "appsrc name=in format=time ! glupload ! ffgl-gst-probe name=fx ! gldownload ! video/x-raw,format=RGBA ! "
    "appsink name=out sync=false";

// Five elements, one per plugin file, and each element's class follows its kind: effects are
// filters, the generator is a source, and the transition is a compositor.
TEST(GstScan, RegistersAnElementPerPluginAndSkipsWhatIsNoPlugin) {
    struct Expected {
        const char* element;
        const char* klass;
        const char* file;
    };
    const Expected registered[] = {
        {"ffgl-zelto-korvo", "Filter/Effect/Video", "Zelto_Korvo.so"},
        {"ffgl-gst-probe", "Filter/Effect/Video", "gst_probe.so"},
        {"ffgl-gst-refuser", "Filter/Effect/Video", "gst_refuser.so"},
        {"ffgl-ramp-probe", "Source/Video", "Ramp_Probe.so"},
        {"ffgl-fade-probe", "Filter/Editor/Video/Compositor", "Fade_Probe.so"},
    };
    for (const Expected& expected : registered) {
        SCOPED_TRACE(expected.element);
        GstElementFactory* factory = gst_element_factory_find(expected.element);
        ASSERT_NE(factory, nullptr);
        EXPECT_STREQ(gst_element_factory_get_metadata(factory, GST_ELEMENT_METADATA_KLASS), expected.klass);
        // The "ffgl-file" metadata must match the test plugin's path, which ties each element to
        // the file it was made from.
        EXPECT_EQ(gst_element_factory_get_metadata(factory, "ffgl-file"), TestPluginFile(expected.file));
        gst_object_unref(factory);
    }
    GstElementFactory* probe = gst_element_factory_find("ffgl-gst-probe");
    ASSERT_NE(probe, nullptr);
    EXPECT_STREQ(gst_element_factory_get_metadata(probe, GST_ELEMENT_METADATA_LONGNAME), "Gst Probe");
    EXPECT_STREQ(gst_element_factory_get_metadata(probe, GST_ELEMENT_METADATA_AUTHOR), "Test only");
    EXPECT_STREQ(gst_element_factory_get_metadata(probe, "ffgl-id"), "GSTP");
    EXPECT_NE(std::string(gst_element_factory_get_metadata(probe, GST_ELEMENT_METADATA_DESCRIPTION))
                  .find("GStreamer element test plugin"),
              std::string::npos);
    gst_object_unref(probe);

    // The plugin that crashes while it describes itself, and the file that is no plugin at all,
    // are skipped; the plugin's other elements are there and gst-inspect-1.0 works.
    GstPlugin* plugin = gst_registry_find_plugin(gst_registry_get(), "zeltoffgl");
    ASSERT_NE(plugin, nullptr);
    GList* features = gst_registry_get_feature_list_by_plugin(gst_registry_get(), "zeltoffgl");
    // Five features means the five elements above and no others, so neither skipped file added an
    // element.
    EXPECT_EQ(g_list_length(features), 5u);
    gst_plugin_feature_list_free(features);
    gst_object_unref(plugin);
    // The exit status of the inspection is checked as well, so a crash while listing the elements
    // fails the test.
    EXPECT_EQ(std::system("gst-inspect-1.0 zeltoffgl > /dev/null"), 0);
}

// gst-inspect-1.0's list of the plugin's elements, with this folder scanned and a registry of
// its own, which persists between the calls as a user's does.
std::string InspectedElements(const std::string& folder, const std::string& registry) {
    // The environment variables apply only to this one command; grep and sort -u reduce the output
    // to sorted, unique element names, one per line, which makes an exact string comparison
    // possible. Paths are quoted with single quotes, so they must not contain one.
    const std::string command = "GST_REGISTRY='" + registry + "' FFGL_PLUGIN_PATH='" + folder +
                                "' gst-inspect-1.0 zeltoffgl 2>/dev/null | grep -o 'ffgl-[a-z-]*' | sort -u";
    std::string output;
    // If the command cannot be started, the result is empty and the comparison in the caller
    // fails. fgets keeps each newline, which the expected strings include.
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
        pclose(pipe);
    }
    return output;
}

// The folder and the registry are removed first so that a registry left by an earlier run cannot
// supply the expected lists. Because the registry persists across the three calls, the second call
// must notice an added file and the third a removed one.
TEST(GstScan, TheRegistryScansAgainWhenAPluginIsAddedOrRemoved) {
    const std::string folder = TestOutputPath("rescan");
    const std::string registry = folder + ".registry";
    std::system(("rm -rf '" + folder + "' '" + registry + "' && mkdir -p '" + folder + "' && cp '" +
                 TestPluginFile(kProbe) + "' '" + folder + "/'").c_str());
    EXPECT_EQ(InspectedElements(folder, registry), "ffgl-gst-probe\n");
    std::system(("cp '" + TestPluginFile("gst_refuser.so") + "' '" + folder + "/'").c_str());
    EXPECT_EQ(InspectedElements(folder, registry), "ffgl-gst-probe\nffgl-gst-refuser\n");
    std::system(("rm '" + folder + "/" + kProbe + "'").c_str());
    EXPECT_EQ(InspectedElements(folder, registry), "ffgl-gst-refuser\n");
}

TEST(GstProperties, EveryParameterIsAControllablePropertyOfItsKind) {
    GstElement* element = gst_element_factory_make("ffgl-gst-probe", nullptr);
    ASSERT_NE(element, nullptr);
    GObjectClass* objectClass = G_OBJECT_GET_CLASS(element);
    struct Expected {
        const char* name;
        GType valueType;
        double min, max, defaultValue;
    };
    // "Name" is a property of every GstObject already, and "3D Depth" starts with a digit.
    const Expected expected[] = {
        {"level", G_TYPE_FLOAT, 0.0, 2.0, 1.0},       {"steps", G_TYPE_INT, 0.0, 10.0, 3.0},
        {"enabled", G_TYPE_BOOLEAN, 0.0, 1.0, 1.0},   {"flash", G_TYPE_BOOLEAN, 0.0, 1.0, 0.0},
        {"param-name", G_TYPE_FLOAT, 0.0, 1.0, 0.25}, {"param-3d-depth", G_TYPE_FLOAT, 0.0, 1.0, 0.5},
        {"bpm", G_TYPE_FLOAT, 1.0, 999.0, 120.0},
    };
    for (const Expected& property : expected) {
        SCOPED_TRACE(property.name);
        GParamSpec* spec = g_object_class_find_property(objectClass, property.name);
        ASSERT_NE(spec, nullptr);
        EXPECT_EQ(spec->value_type, property.valueType);
        // Controllable is what lets the keyframe test bind a control source; mutable-in-playing
        // lets g_object_set change values while the pipeline runs.
        EXPECT_TRUE(spec->flags & GST_PARAM_CONTROLLABLE);
        EXPECT_TRUE(spec->flags & GST_PARAM_MUTABLE_PLAYING);
        // Only float, int and boolean are told apart: anything that is neither float nor int is
        // read as a boolean spec.
        if (G_IS_PARAM_SPEC_FLOAT(spec)) {
            EXPECT_FLOAT_EQ(G_PARAM_SPEC_FLOAT(spec)->minimum, property.min);
            EXPECT_FLOAT_EQ(G_PARAM_SPEC_FLOAT(spec)->maximum, property.max);
            EXPECT_FLOAT_EQ(G_PARAM_SPEC_FLOAT(spec)->default_value, property.defaultValue);
        } else if (G_IS_PARAM_SPEC_INT(spec)) {
            EXPECT_EQ(G_PARAM_SPEC_INT(spec)->minimum, property.min);
            EXPECT_EQ(G_PARAM_SPEC_INT(spec)->maximum, property.max);
            EXPECT_EQ(G_PARAM_SPEC_INT(spec)->default_value, property.defaultValue);
        } else {
            EXPECT_EQ(G_PARAM_SPEC_BOOLEAN(spec)->default_value ? 1.0 : 0.0, property.defaultValue);
        }
    }
    // The option is an enum of the plugin's labels, its default the element nearest the default.
    GParamSpec* shape = g_object_class_find_property(objectClass, "shape");
    ASSERT_NE(shape, nullptr);
    ASSERT_TRUE(G_IS_PARAM_SPEC_ENUM(shape));
    GEnumClass* labels = G_PARAM_SPEC_ENUM(shape)->enum_class;
    // Three labels; value_name keeps the plugin's label as written, while the nick is lower-cased
    // and hyphenated. A default of 1 is the second label.
    ASSERT_EQ(labels->n_values, 3u);
    EXPECT_STREQ(labels->values[1].value_name, "Square Box");
    EXPECT_STREQ(labels->values[1].value_nick, "square-box");
    EXPECT_EQ(G_PARAM_SPEC_ENUM(shape)->default_value, 1);
    GParamSpec* caption = g_object_class_find_property(objectClass, "caption");
    ASSERT_NE(caption, nullptr);
    EXPECT_STREQ(G_PARAM_SPEC_STRING(caption)->default_value, "hello");
    GParamSpec* spectrum = g_object_class_find_property(objectClass, "spectrum");
    ASSERT_NE(spectrum, nullptr);
    // An array property, which is why the filter test sets it from the serialised "<...>" form
    // rather than with g_object_set.
    EXPECT_EQ(spectrum->value_type, GST_TYPE_ARRAY);
    gst_object_unref(element);
}

TEST(GstFilter, HostDutiesValuesAndKeyframesReachThePluginAtTheirFrame) {
    TestPipeline pipeline(kProbePipeline);
    ASSERT_TRUE(pipeline.Valid());
    GstElement* fx = pipeline.Get("fx");
    ASSERT_NE(pipeline.SetState(GST_STATE_PLAYING), GST_STATE_CHANGE_FAILURE);

    // Defaults, host time 0, tempo 120, the input copied with its alpha, the right way up.
    const Frame input = Pattern(32, 18);
    pipeline.Push("in", input, 0.0, kFramesPerSecond);
    std::optional<Frame> out = pipeline.Pull("out");
    ASSERT_TRUE(out);
    ExpectCopy(*out, input, kRoundTripTolerance);
    // Marker 0 reads level / 2, steps / 10 and enabled: the defaults 1.0, 3 and on give 0.5, 0.3
    // and 1.0, and later 1.5, 7 and off give 0.75, 0.7 and 0.
    ExpectMarker(*out, 0, 0.5, 0.3, 1.0, "level, steps, enabled");
    ExpectMarker(*out, 1, 0.0, 0.5, 0.5, "flash, shape, caption");
    ExpectMarker(*out, 2, 0.0, 0.0, 0.25, "spectrum, name");
    // The tempo channel reads bpm / 240: 120 gives 0.5 here and 60 gives 0.25 after the change.
    ExpectMarker(*out, 3, 0.0, 0.0, 0.5, "host time, bar phase, tempo");
    // The viewport marker holds the frame size in pixels as byte values, 32 and 18 here.
    ExpectMarker(*out, 4, 32 / 255.0, 18 / 255.0, 0.0, "viewport");

    // Values set between two frames reach the plugin with the next one.
    g_object_set(fx, "level", 1.5f, "steps", 7, "enabled", FALSE, "flash", TRUE, "caption", "abcdefg",
                 "param-name", 0.5f, "bpm", 60.0f, nullptr);
    // gst_util_set_object_arg parses strings: the enum by its nick, and the array from its
    // serialised form.
    gst_util_set_object_arg(G_OBJECT(fx), "shape", "star");
    gst_util_set_object_arg(G_OBJECT(fx), "spectrum", "<0.25, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.75>");
    // The 1.25 s timestamp is what the host-time and bar-phase values below are checked against.
    pipeline.Push("in", input, 1.25, kFramesPerSecond);
    out = pipeline.Pull("out");
    ASSERT_TRUE(out);
    ExpectMarker(*out, 0, 0.75, 0.7, 0.0, "level, steps, enabled");
    ExpectMarker(*out, 1, 1.0, 1.0, 0.7, "flash, shape, caption");
    // Red and green are the first and last spectrum entries, 0.25 and 0.75; blue follows
    // "param-name", 0.25 by default and now 0.5.
    ExpectMarker(*out, 2, 0.25, 0.75, 0.5, "spectrum, name");
    // 1.25 s at 60 beats a minute, four beats to a bar.
    ExpectMarker(*out, 3, 0.25, 1.25 / 4.0, 0.25, "host time, bar phase, tempo");

    // A new size resizes the one instance.
    const Frame wider = Pattern(48, 27);
    pipeline.Push("in", wider, 1.5, kFramesPerSecond);
    out = pipeline.Pull("out");
    ASSERT_TRUE(out);
    ExpectCopy(*out, wider, kRoundTripTolerance);
    ExpectMarker(*out, 4, 48 / 255.0, 27 / 255.0, 0.0, "viewport after the resize");
    // Still one live instance after the size change: the element resized its instance instead of
    // making a second one.
    EXPECT_EQ(ProbeCounter(TestPluginFile(kProbe), "GstProbeLiveInstances"), 1);

    // A controller keyframe changes the value at the frame of its time (step interpolation).
    GstControlSource* keys = gst_interpolation_control_source_new();
    // Mode NONE holds each keyframe's value until the next one, so the frames at 2.0 and 2.25 s
    // get 0.2 and those at 2.5 and 2.75 s get 1.8; red is level / 2, so 0.1 and 0.9.
    g_object_set(keys, "mode", GST_INTERPOLATION_MODE_NONE, nullptr);
    gst_timed_value_control_source_set(GST_TIMED_VALUE_CONTROL_SOURCE(keys), 2 * GST_SECOND, 0.2);
    gst_timed_value_control_source_set(GST_TIMED_VALUE_CONTROL_SOURCE(keys), 2500 * GST_MSECOND, 1.8);
    // An absolute binding passes keyframe values in the property's own units; 1.8 could not be
    // reached with a 0..1 normalised binding.
    gst_object_add_control_binding(GST_OBJECT(fx), gst_direct_control_binding_new_absolute(GST_OBJECT(fx), "level", keys));
    const double levels[] = {0.2, 0.2, 1.8, 1.8};
    for (int frame = 0; frame < 4; ++frame) {
        pipeline.Push("in", wider, 2.0 + frame * 0.25, kFramesPerSecond);
        out = pipeline.Pull("out");
        ASSERT_TRUE(out);
        ExpectMarker(*out, 0, levels[frame] / 2.0, 0.7, 0.0, "keyframed level");
    }
    // The binding keeps its own reference to the control source, so the test drops its own.
    gst_object_unref(keys);
    EXPECT_EQ(ProbeCounter(TestPluginFile(kProbe), "GstProbeStateViolations"), 0)
        << "the plugin was handed GL state other than FFGL's defaults";
}

TEST(GstFilter, TwoElementsOfOnePluginInOnePipeline) {
    TestPipeline pipeline(
        "appsrc name=in format=time ! glupload ! ffgl-gst-probe level=0.5 ! ffgl-gst-probe level=1.5 steps=9 ! "
        "gldownload ! video/x-raw,format=RGBA ! appsink name=out sync=false");
    ASSERT_TRUE(pipeline.Valid());
    ASSERT_NE(pipeline.SetState(GST_STATE_PLAYING), GST_STATE_CHANGE_FAILURE);
    const Frame input = Pattern(24, 16);
    pipeline.Push("in", input, 0.0, kFramesPerSecond);
    const std::optional<Frame> out = pipeline.Pull("out");
    ASSERT_TRUE(out);
    EXPECT_EQ(ProbeCounter(TestPluginFile(kProbe), "GstProbeLiveInstances"), 2);
    // The markers come from the last element, which overwrites the first element's: level 1.5,
    // steps 9 and the default enabled give 0.75, 0.9 and 1.0.
    ExpectMarker(*out, 0, 0.75, 0.9, 1.0, "the second element's values");
    ExpectCopy(*out, input, 2 * kRoundTripTolerance);  // through both elements' conversions
}

// The application's GL context, which every element's context shares objects with: what the
// elements leave behind stays countable on it after their own contexts are gone.
class SharedGlContext {
public:
    SharedGlContext() {
        display_ = gst_gl_display_new();
        context_ = gst_gl_context_new(display_);
        GError* error = nullptr;
        // A failure here is recorded but not fatal, so the test still runs and its count
        // comparison shows the consequence.
        if (!gst_gl_context_create(context_, nullptr, &error)) {
            ADD_FAILURE() << "no GL context: " << (error != nullptr ? error->message : "?");
            g_clear_error(&error);
        }
    }
    ~SharedGlContext() {
        gst_object_unref(context_);
        gst_object_unref(display_);
    }
    // Hands the display and this context to every element of the pipeline that asks.
    void ProvideTo(GstElement* pipeline) {
        GstBus* bus = gst_element_get_bus(pipeline);
        // A sync handler runs on the thread that posts the message, so a NEED_CONTEXT request is
        // answered before the asking element continues its state change; ProvideTo must therefore
        // be called before the pipeline leaves NULL.
        gst_bus_set_sync_handler(bus, &SharedGlContext::OnMessage, this, nullptr);
        gst_object_unref(bus);
    }
    host::GlObjectCount Count() {
        host::GlObjectCount count;
        // gst_gl_context_thread_add runs the function on the context's own thread and waits for
        // it, so count is filled in before the line below runs.
        gst_gl_context_thread_add(
            context_,
            [](GstGLContext*, gpointer out) {
                // The entry points are loaded on that thread, where this context is current,
                // before any object is counted.
                host::LoadGlEntryPoints();
                *static_cast<host::GlObjectCount*>(out) = host::CountGlObjects();
            },
            &count);
        // Only what contexts share survives them: framebuffers and vertex arrays die with theirs.
        count.framebuffers = count.vertexArrays = count.queries = 0;
        return count;
    }

private:
    static GstBusSyncReply OnMessage(GstBus*, GstMessage* message, gpointer data) {
        auto* self = static_cast<SharedGlContext*>(data);
        const gchar* type = nullptr;
        if (GST_MESSAGE_TYPE(message) != GST_MESSAGE_NEED_CONTEXT || !gst_message_parse_context_type(message, &type)) {
            // Every message is passed on, including answered requests, so the pipeline's own bus
            // handling still sees them.
            return GST_BUS_PASS;
        }
        GstElement* element = GST_ELEMENT(GST_MESSAGE_SRC(message));
        if (g_strcmp0(type, GST_GL_DISPLAY_CONTEXT_TYPE) == 0) {
            GstContext* context = gst_context_new(GST_GL_DISPLAY_CONTEXT_TYPE, TRUE);
            gst_context_set_gl_display(context, self->display_);
            // The element keeps its own reference to the context, so the local reference is
            // dropped right after.
            gst_element_set_context(element, context);
            gst_context_unref(context);
        } else if (g_strcmp0(type, "gst.gl.app_context") == 0) {
            GstContext* context = gst_context_new("gst.gl.app_context", TRUE);
            gst_structure_set(gst_context_writable_structure(context), "context", GST_TYPE_GL_CONTEXT, self->context_,
                              nullptr);
            gst_element_set_context(element, context);
            gst_context_unref(context);
        }
        return GST_BUS_PASS;
    }

    GstGLDisplay* display_ = nullptr;
    GstGLContext* context_ = nullptr;
};

TEST(GstLifecycle, StateCyclesLeaveNoInstanceAndNoGlObjectBehind) {
    SharedGlContext shared;
    TestPipeline pipeline(
        "videotestsrc num-buffers=2 ! video/x-raw,width=32,height=18,framerate=10/1 ! glupload ! ffgl-gst-probe ! "
        "fakesink");
    ASSERT_TRUE(pipeline.Valid());
    shared.ProvideTo(pipeline.Pipeline());
    // Counted before the first PLAYING, so every cycle is compared with the state before any
    // element existed.
    const host::GlObjectCount before = shared.Count();
    for (int cycle = 0; cycle < 8; ++cycle) {
        SCOPED_TRACE("cycle " + std::to_string(cycle));
        ASSERT_NE(pipeline.SetState(GST_STATE_PLAYING), GST_STATE_CHANGE_FAILURE);
        // num-buffers=2 makes the source end by itself, so each cycle reaches end-of-stream
        // without a push.
        ASSERT_TRUE(pipeline.WaitForEndOfStream(60.0));
        EXPECT_EQ(ProbeCounter(TestPluginFile(kProbe), "GstProbeLiveInstances"), 1);
        // The instance must be gone once NULL is reached, and no shared GL object may remain, in
        // every one of the eight cycles.
        ASSERT_EQ(pipeline.SetState(GST_STATE_NULL), GST_STATE_CHANGE_SUCCESS);
        EXPECT_EQ(ProbeCounter(TestPluginFile(kProbe), "GstProbeLiveInstances"), 0);
        const host::GlObjectCount after = shared.Count();
        EXPECT_EQ(after, before) << after.ToString() << " after this cycle, " << before.ToString() << " before";
    }
}

TEST(GstKinds, AConvertedIsfGeneratorIsASource) {
    // speed=0 keeps the ramp still, so both frames must match the same expected values.
    TestPipeline pipeline(
        "ffgl-ramp-probe name=ramp speed=0 is-live=true ! video/x-raw(memory:GLMemory),width=40,height=30,"
        "framerate=10/1 ! gldownload ! video/x-raw,format=RGBA ! appsink name=out sync=false");
    ASSERT_TRUE(pipeline.Valid());
    EXPECT_TRUE(gst_base_src_is_live(GST_BASE_SRC(pipeline.Get("ramp"))));
    ASSERT_NE(pipeline.SetState(GST_STATE_PLAYING), GST_STATE_CHANGE_FAILURE);
    for (int frame = 0; frame < 2; ++frame) {
        const std::optional<Frame> out = pipeline.Pull("out");
        ASSERT_TRUE(out);
        ASSERT_EQ(out->width, 40u);
        ASSERT_EQ(out->height, 30u);
        // The ramp is the pixel's normalised coordinate, counted from the bottom, at half alpha.
        for (std::uint32_t y = 0; y < out->height; y += 7) {
            for (std::uint32_t x = 0; x < out->width; x += 7) {
                // Pixel centres, with v counted from the bottom because GStreamer's rows run top
                // down: at height 30, row 0 gives v = 29.5 / 30 ≈ 0.983, or byte 251, and x = 7 at
                // width 40 gives u = 0.1875, or byte 48.
                const double u = (x + 0.5) / out->width;
                const double v = (out->height - 1 - y + 0.5) / out->height;
                ExpectPixel(*out, x, y, Byte(u), Byte(v), 0, 128, kRoundTripTolerance, "ramp");
            }
        }
    }
}

TEST(GstKinds, AConvertedIsfTransitionIsAMixerOfTwoInputs) {
    TestPipeline pipeline(
        "appsrc name=a format=time ! glupload ! m.sink_0 "
        "appsrc name=b format=time ! glupload ! m.sink_1 "
        "ffgl-fade-probe name=m progress=0.25 ! gldownload ! video/x-raw,format=RGBA ! appsink name=out sync=false");
    ASSERT_TRUE(pipeline.Valid());
    ASSERT_NE(pipeline.SetState(GST_STATE_PLAYING), GST_STATE_CHANGE_FAILURE);
    Frame start(32, 18), end(32, 18);
    start.Fill(200, 40, 20, 255);
    end.Fill(20, 100, 220, 255);
    // sink_0 receives the start picture and sink_1 the end; each input ends after a single frame.
    pipeline.Push("a", start, 0.0, kFramesPerSecond);
    pipeline.Push("b", end, 0.0, kFramesPerSecond);
    pipeline.EndOfStream("a");
    pipeline.EndOfStream("b");
    const std::optional<Frame> out = pipeline.Pull("out");
    ASSERT_TRUE(out);
    ASSERT_EQ(out->width, 32u);
    for (std::uint32_t y = 0; y < out->height; y += 5) {
        for (std::uint32_t x = 0; x < out->width; x += 5) {
            // Progress 0.25 weights start by 0.75 and end by 0.25: red 150 + 5 = 155, green 30 +
            // 25 = 55, blue 15 + 55 = 70.
            ExpectPixel(*out, x, y, Byte((0.75 * 200 + 0.25 * 20) / 255), Byte((0.75 * 40 + 0.25 * 100) / 255),
                        Byte((0.75 * 20 + 0.25 * 220) / 255), 255, kRoundTripTolerance, "cross-fade");
        }
    }
}

TEST(GstErrors, APluginThatRefusesToInstantiateStopsThePipelineWithItsReason) {
    TestPipeline pipeline("videotestsrc num-buffers=1 ! glupload ! ffgl-gst-refuser ! fakesink");
    ASSERT_TRUE(pipeline.Valid());
    // The state change is not asserted here, because the failure is what the test expects.
    gst_element_set_state(pipeline.Pipeline(), GST_STATE_PLAYING);
    const std::optional<std::string> error = pipeline.WaitForError(60.0);
    ASSERT_TRUE(error) << "no error message";
    // The error must carry both the plugin's name in quotes and the reason the plugin gave.
    EXPECT_NE(error->find("\"Gst Refuser\""), std::string::npos) << *error;
    EXPECT_NE(error->find("no licence for this machine"), std::string::npos) << *error;
    // Even after the failure, the pipeline must still reach NULL cleanly.
    EXPECT_EQ(pipeline.SetState(GST_STATE_NULL), GST_STATE_CHANGE_SUCCESS);
}

}  // namespace
}  // namespace zelto::gst_test
