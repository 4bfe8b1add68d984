/*
 * Before any test runs, a global gtest environment starts a headless X server with Xvfb, points
 * GStreamer and the FFGL scan at this build's folders and a fresh registry, and calls gst_init; it
 * stops the server at the end. TestPipeline wraps a gst_parse_launch pipeline that tests drive by
 * element name. Push sends RGBA frames with timestamps into an appsrc, Pull copies frames out of
 * an appsink, and the Wait methods read the bus. Frame and path helpers support the tests, and
 * ProbeCounter reads a counter function from a plugin GStreamer has already loaded.
 */
#include "tests/gst/gst_test_support.h"

#include <dlfcn.h>
#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>
#include <gst/video/video.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace zelto::gst_test {
namespace {

// Xvfb picks a free display itself and writes its number once it accepts connections.
class XvfbDisplay {
public:
    // If pipe or fork fails, or Xvfb cannot be run, no number arrives, display_ stays empty and
    // Name() returns "".
    XvfbDisplay() {
        int numberPipe[2];
        if (pipe(numberPipe) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(numberPipe[0]);
            // The child keeps only the write end. Its descriptor number is passed to -displayfd so
            // that Xvfb writes its display number there.
            const std::string fd = std::to_string(numberPipe[1]);
            // -noreset: a server that resets when its last client leaves writes its number again, to a
            // pipe no one reads any more, and dies of it.
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-noreset", "-screen", "0", "640x480x24", "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            // If exec fails, the child exits without writing. This closes the last write end, so
            // the parent's read sees end of file.
            _exit(127);
        }
        close(numberPipe[1]);
        // The number comes in more than one write: read up to its newline before closing, or
        // the server dies writing the rest.
        std::string number;
        char c = 0;
        while (read(numberPipe[0], &c, 1) == 1 && c != '\n') number += c;
        close(numberPipe[0]);
        // For example, "99\n" gives ":99".
        if (!number.empty()) display_ = ":" + number;
    }
    // SIGTERM stops the server, and waitpid reaps it so no zombie process is left.
    ~XvfbDisplay() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    const std::string& Name() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

class GstEnvironment : public testing::Environment {
public:
    void SetUp() override {
        xvfb_ = new XvfbDisplay();
        // If Xvfb did not start, the assertion ends SetUp here and none of the variables below are
        // set.
        ASSERT_FALSE(xvfb_->Name().empty()) << "could not start Xvfb (package xvfb)";
        setenv("DISPLAY", xvfb_->Name().c_str(), 1);
        setenv("GST_GL_WINDOW", "x11", 1);  // not Wayland first: there is none
        setenv("GST_PLUGIN_PATH", ZELTO_GST_PLUGIN_DIR, 1);
        setenv("FFGL_PLUGIN_PATH", ZELTO_GST_TEST_PLUGINS, 1);
        // A registry of this program's own, made afresh, so that no earlier build's scan is used
        // and test programs running side by side do not share one.
        const std::string registry = std::string(ZELTO_GST_TEST_OUTPUT) + "/" + program_invocation_short_name + ".registry";
        setenv("GST_REGISTRY", registry.c_str(), 1);
        // Removing the file before gst_init makes GStreamer scan the plugins again when it
        // initializes.
        std::remove(registry.c_str());
        gst_init(nullptr, nullptr);
    }
    void TearDown() override {
        delete xvfb_;
        xvfb_ = nullptr;
    }

private:
    XvfbDisplay* xvfb_ = nullptr;
};

// Registering the environment during static initialization makes gtest run its SetUp before every
// test in the program. gtest takes ownership of the object.
[[maybe_unused]] testing::Environment* const gEnvironment = testing::AddGlobalTestEnvironment(new GstEnvironment);

// Adding 0.5 before truncating rounds to the nearest nanosecond. For example, 0.1 seconds becomes
// 100000000.
GstClockTime Nanoseconds(double seconds) { return static_cast<GstClockTime>(seconds * GST_SECOND + 0.5); }

}  // namespace

void Frame::Fill(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = r;
        pixels[i + 1] = g;
        pixels[i + 2] = b;
        pixels[i + 3] = a;
    }
}

std::string TestPluginFolder() { return ZELTO_GST_TEST_PLUGINS; }
std::string TestPluginFile(const std::string& name) { return TestPluginFolder() + "/" + name; }
std::string TestOutputPath(const std::string& name) { return std::string(ZELTO_GST_TEST_OUTPUT) + "/" + name; }

// gst_parse_launch can return a partial pipeline together with an error. That pipeline is
// released, and pipeline_ is left null.
TestPipeline::TestPipeline(const std::string& description) {
    GError* error = nullptr;
    pipeline_ = gst_parse_launch(description.c_str(), &error);
    if (error != nullptr) {
        ADD_FAILURE() << "cannot make the pipeline \"" << description << "\": " << error->message;
        g_clear_error(&error);
        if (pipeline_ != nullptr) gst_object_unref(pipeline_);
        pipeline_ = nullptr;
    }
}

TestPipeline::~TestPipeline() {
    if (pipeline_ == nullptr) return;
    // Going to NULL stops the streaming threads before the last reference is dropped.
    SetState(GST_STATE_NULL);
    gst_object_unref(pipeline_);
}

GstElement* TestPipeline::Get(const char* name) const {
    GstElement* element = gst_bin_get_by_name(GST_BIN(pipeline_), name);
    // The reference gst_bin_get_by_name added is dropped at once. The pointer stays valid because
    // the pipeline still holds the element; it is null for an unknown name.
    if (element != nullptr) gst_object_unref(element);  // the pipeline keeps it
    return element;
}

GstStateChangeReturn TestPipeline::SetState(GstState state) {
    GstStateChangeReturn result = gst_element_set_state(pipeline_, state);
    // A pipeline fed by appsrc prerolls only with its first frame: no waiting for that.
    if (result == GST_STATE_CHANGE_ASYNC && state < GST_STATE_PAUSED) {
        result = gst_element_get_state(pipeline_, nullptr, nullptr, 60 * GST_SECOND);
    }
    return result;
}

void TestPipeline::Push(const char* source, const Frame& frame, double seconds, int framesPerSecond) {
    GstElement* appsrc = Get(source);
    ASSERT_NE(appsrc, nullptr) << source;
    auto known = std::find_if(sourceSizes_.begin(), sourceSizes_.end(), [&](const auto& entry) { return entry.first == source; });
    const std::pair<std::uint32_t, std::uint32_t> size{frame.width, frame.height};
    // Caps, including the framerate, are set when a source is first used and again only when its
    // frame size changes. The last size is kept per source name in sourceSizes_.
    if (known == sourceSizes_.end() || known->second != size) {
        GstCaps* caps = gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "RGBA", "width", G_TYPE_INT,
                                            static_cast<gint>(frame.width), "height", G_TYPE_INT,
                                            static_cast<gint>(frame.height), "framerate", GST_TYPE_FRACTION,
                                            framesPerSecond, 1, nullptr);
        g_object_set(appsrc, "caps", caps, nullptr);
        gst_caps_unref(caps);
        if (known == sourceSizes_.end()) {
            sourceSizes_.push_back({source, size});
        } else {
            known->second = size;
        }
    }
    // The pixels are copied into the buffer, and push_buffer takes ownership of it.
    GstBuffer* buffer = gst_buffer_new_memdup(frame.pixels.data(), frame.pixels.size());
    // For example, frame 3 at 10 frames per second gets a PTS of 300000000 ns and a duration of
    // 100000000 ns.
    GST_BUFFER_PTS(buffer) = Nanoseconds(seconds);
    GST_BUFFER_DURATION(buffer) = Nanoseconds(1.0 / framesPerSecond);
    ASSERT_EQ(gst_app_src_push_buffer(GST_APP_SRC(appsrc), buffer), GST_FLOW_OK);
}

void TestPipeline::EndOfStream(const char* source) { gst_app_src_end_of_stream(GST_APP_SRC(Get(source))); }

std::optional<Frame> TestPipeline::Pull(const char* sink, double timeoutSeconds) {
    // nullopt means no sample came within the timeout, or the stream ended.
    GstSample* sample = gst_app_sink_try_pull_sample(GST_APP_SINK(Get(sink)), Nanoseconds(timeoutSeconds));
    if (sample == nullptr) return std::nullopt;
    GstVideoInfo info;
    gst_video_info_from_caps(&info, gst_sample_get_caps(sample));
    Frame frame(static_cast<std::uint32_t>(GST_VIDEO_INFO_WIDTH(&info)),
                static_cast<std::uint32_t>(GST_VIDEO_INFO_HEIGHT(&info)));
    GstVideoFrame mapped;
    // Rows are copied one at a time because the plane stride can be wider than width × 4. If
    // mapping fails, the frame is returned unfilled.
    if (gst_video_frame_map(&mapped, &info, gst_sample_get_buffer(sample), GST_MAP_READ)) {
        const auto* data = static_cast<const std::uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&mapped, 0));
        const int stride = GST_VIDEO_FRAME_PLANE_STRIDE(&mapped, 0);
        for (std::uint32_t y = 0; y < frame.height; ++y) {
            std::memcpy(frame.At(0, y), data + static_cast<std::ptrdiff_t>(y) * stride, std::size_t{frame.width} * 4);
        }
        gst_video_frame_unmap(&mapped);
    }
    gst_sample_unref(sample);
    return frame;
}

std::optional<std::string> TestPipeline::WaitForError(double timeoutSeconds) {
    GstBus* bus = gst_element_get_bus(pipeline_);
    // Messages of other types that are popped while waiting are discarded.
    GstMessage* message = gst_bus_timed_pop_filtered(bus, Nanoseconds(timeoutSeconds), GST_MESSAGE_ERROR);
    gst_object_unref(bus);
    if (message == nullptr) return std::nullopt;
    GError* error = nullptr;
    gchar* debug = nullptr;
    gst_message_parse_error(message, &error, &debug);
    // The result is "message | debug", with the debug part empty when there is none.
    std::string text = std::string(error->message) + " | " + (debug != nullptr ? debug : "");
    g_clear_error(&error);
    g_free(debug);
    gst_message_unref(message);
    return text;
}

bool TestPipeline::WaitForEndOfStream(double timeoutSeconds) {
    GstBus* bus = gst_element_get_bus(pipeline_);
    // Both end of stream and error are waited for, so an error ends the wait early. Only end of
    // stream gives true.
    GstMessage* message = gst_bus_timed_pop_filtered(bus, Nanoseconds(timeoutSeconds),
                                                     static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    gst_object_unref(bus);
    const bool ended = message != nullptr && GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS;
    if (message != nullptr) gst_message_unref(message);
    return ended;
}

int ProbeCounter(const std::string& pluginFile, const char* symbol) {
    // RTLD_NOLOAD returns a handle only for a library already in the process, and dlclose balances
    // the reference that adds. The result is -1 when the library is not loaded or the symbol is
    // absent.
    void* library = dlopen(pluginFile.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (library == nullptr) return -1;  // GStreamer has not loaded it
    auto* counter = reinterpret_cast<int (*)()>(dlsym(library, symbol));
    const int value = counter != nullptr ? counter() : -1;
    dlclose(library);
    return value;
}

}  // namespace zelto::gst_test
