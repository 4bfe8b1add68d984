// What the GStreamer element tests share: an Xvfb display of their own (GStreamer 1.22's GL
// library has no surfaceless display), GStreamer set up to find our plugin and the test folder of
// FFGL plugins with a registry of its own, and pipelines fed by appsrc and read by appsink.
#pragma once

#include <gst/gst.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zelto::gst_test {

// A picture as GStreamer carries it: RGBA, straight alpha, first row at the top.
struct Frame {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> pixels;

    Frame() = default;
    Frame(std::uint32_t w, std::uint32_t h) : width(w), height(h), pixels(std::size_t{w} * h * 4, 0) {}
    std::uint8_t* At(std::uint32_t x, std::uint32_t y) { return &pixels[(std::size_t{y} * width + x) * 4]; }
    const std::uint8_t* At(std::uint32_t x, std::uint32_t y) const { return &pixels[(std::size_t{y} * width + x) * 4]; }
    void Fill(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a);
};

// The folder of FFGL plugins the tests scan, and a file in it.
std::string TestPluginFolder();
std::string TestPluginFile(const std::string& name);
// A path for a test's own files, in the tests' build folder.
std::string TestOutputPath(const std::string& name);

// A pipeline from a gst-launch description. Fails the current test (and is then empty) when
// the description does not parse.
class TestPipeline {
public:
    explicit TestPipeline(const std::string& description);
    ~TestPipeline();
    TestPipeline(const TestPipeline&) = delete;
    TestPipeline& operator=(const TestPipeline&) = delete;

    bool Valid() const { return pipeline_ != nullptr; }
    GstElement* Pipeline() const { return pipeline_; }
    GstElement* Get(const char* name) const;  // owned by the pipeline

    // Sets the state; going down, waits until it is reached (or fails). Answers the result.
    GstStateChangeReturn SetState(GstState state);

    // appsrc `source`: the frame at this time (seconds), with its caps when its size changed.
    void Push(const char* source, const Frame& frame, double seconds, int framesPerSecond);
    void EndOfStream(const char* source);
    // appsink `sink`: the next frame, or nothing within the timeout.
    std::optional<Frame> Pull(const char* sink, double timeoutSeconds = 60.0);

    // The first error message on the bus within the timeout, as "text | debug info".
    std::optional<std::string> WaitForError(double timeoutSeconds);
    // Waits for the end of the stream (or an error); true at the end.
    bool WaitForEndOfStream(double timeoutSeconds);

private:
    GstElement* pipeline_ = nullptr;
    std::vector<std::pair<std::string, std::pair<std::uint32_t, std::uint32_t>>> sourceSizes_;
};

// Reads an int counter the probe plugin exports from the copy GStreamer loaded.
int ProbeCounter(const std::string& pluginFile, const char* symbol);

}  // namespace zelto::gst_test
