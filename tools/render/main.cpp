// zelto_render: renders a clip, an image sequence, a still image or the built-in demo through
// any FFGL plugin on the headless host, and writes a video file, a PNG sequence and/or a
// contact sheet. Exit code 0 on success, 1 when the plugin or the GL context fails, 2 on bad
// usage or bad input (a missing or unreadable file, an output that cannot be written).
//
//   zelto_render --plugin build/Zelto_Korvo.so --input clip.mov --out out/korvo.mov
//                --key Copies=0:2,4:7 --bpm 128 --keep-audio
//   zelto_render --isf shaders/Bright.fs --input clip.mov --sheet bright.png
//   zelto_render --isf shaders/Dissolve.fs --input a.mov --input2 b.mov --key progress=0:0,2:1 --out mix.mp4
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "host/gl_context.h"
#include "host/host_error.h"
#include "host/plugin_instance.h"
#include "host/plugin_library.h"
#include "tools/render/audio_pass_through.h"
#include "tools/render/automation.h"
#include "tools/render/av_support.h"
#include "tools/render/frame_schedule.h"
#include "tools/render/frame_sink.h"
#include "tools/render/frame_source.h"
#include "tools/render/isf_plugin.h"
#include "tools/render/parameter_assignment.h"
#include "tools/render/pass_times.h"
#include "tools/render/plugin_session.h"
#include "tools/render/progress.h"
#include "tools/render/render_error.h"
#include "tools/render/render_loop.h"

namespace zelto::tools {
namespace {

// The rate of the demo and of still images when --fps is not given.
constexpr double kDefaultEndlessFrameRate = 30.0;

// Holds every command-line value; CLI11 writes into these fields in main, and the defaults here
// apply to options not given. The optional fields stay empty unless given, so later code can tell
// an absent value from zero.
struct Options {
    std::string pluginPath;
    std::string isfPath;
    std::string isfHostPath;
    std::string input = "demo";
    std::string secondInput;  // a mixer's second input
    std::string outPath;
    std::string sheetPath;
    std::uint32_t sheetColumns = 0;
    std::uint32_t sheetCellWidth = 320;
    std::string size;
    std::optional<double> fps;
    double start = 0.0;
    std::optional<double> duration;
    std::optional<std::int64_t> frames;
    double timeStart = 0.0;
    float bpm = 120.0f;
    std::vector<std::string> parameters;
    std::vector<std::string> keys;
    std::string keyFile;
    bool keepAudio = false;
    bool quiet = false;
    bool verbose = false;
    bool listParameters = false;
    bool passTimes = false;
};

// How many inputs the plugin gets: what it takes at most of the one or two given. A mixer that
// needs a second input and was given none is bad usage.
std::uint32_t PluginInputCount(host::PluginLibrary& library, const Options& options) {
    // A plugin with minimum 2 given only --input throws; a plugin with maximum 1 given --input2
    // warns and returns 1.
    const std::uint32_t given = options.secondInput.empty() ? 1u : 2u;
    const auto minimum = static_cast<std::uint32_t>(library.Capability(ffgl::kCapMinimumInputFrames));
    const auto maximum = static_cast<std::uint32_t>(library.Capability(ffgl::kCapMaximumInputFrames));
    // With --isf, the error names the shader file, since pluginPath then points at the temporary
    // copy.
    if (minimum > given)
        throw InputError(options.isfPath.empty() ? options.pluginPath : options.isfPath, "mixes " + std::to_string(minimum) +
                                                 " inputs: give the second with --input2");
    if (given > maximum && !options.secondInput.empty())
        std::fprintf(stderr, "zelto_render: warning: the plugin takes %u input(s); --input2 is not used\n", maximum);
    return std::min(given, maximum);
}

// owned keeps the sinks alive for the whole render; sinks is the non-owning view, in the same
// order, that RunRender takes.
struct Outputs {
    std::vector<std::unique_ptr<FrameSink>> owned;
    std::vector<FrameSink*> sinks;
};

// The video or sequence output goes first, then the contact sheet. Neither is required, so with
// neither the render still runs and only prints its summary.
Outputs OpenOutputs(const Options& options, const SinkOptions& sinkOptions) {
    Outputs outputs;
    if (!options.outPath.empty()) outputs.owned.push_back(OpenSink(options.outPath, sinkOptions));
    if (!options.sheetPath.empty()) {
        outputs.owned.push_back(OpenContactSheetSink(options.sheetPath, options.sheetColumns, options.sheetCellWidth));
    }
    for (const auto& sink : outputs.owned) outputs.sinks.push_back(sink.get());
    return outputs;
}

// Options are a copy, so pointing pluginPath at the temporary plugin leaves the caller's
// untouched. Returns 0 when every frame rendered and 1 when any frame failed; other errors leave
// as exceptions for main to turn into exit codes.
int Render(Options options) {
    // An ISF shader runs as the plugin zelto_isf would make of it, from a temporary copy.
    std::optional<TemporaryIsfPlugin> isfPlugin;
    // isfPlugin deletes the copied module when it goes; being declared first, it is destroyed
    // after every other local that uses the library.
    if (!options.isfPath.empty()) {
        isfPlugin.emplace(options.isfPath,
                          options.isfHostPath.empty() ? DefaultIsfHostModule() : std::filesystem::path(options.isfHostPath));
        options.pluginPath = isfPlugin->Path();
    }
    // --list-params loads the plugin and returns before any input or output is opened.
    if (options.listParameters) {
        std::unique_ptr<host::PluginLibrary> library = LoadPlugin(options.pluginPath);
        ListParameters(*library);
        library->Deinitialise();
        return 0;
    }
    // Everything the user handed in is checked before the GL context and the plugin start.
    std::vector<KeyTrack> keyTracks;
    for (const std::string& text : options.keys) keyTracks.push_back(ParseKeyOption(text));
    if (!options.keyFile.empty()) {
        for (KeyTrack& track : LoadKeyFile(options.keyFile)) keyTracks.push_back(std::move(track));
    }
    // Both sources are opened with the same rate: --fps, or the default when it is not given.
    std::unique_ptr<FrameSource> source = OpenSource(options.input, options.fps.value_or(kDefaultEndlessFrameRate));
    std::unique_ptr<FrameSource> secondSource;
    if (!options.secondInput.empty())
        secondSource = OpenSource(options.secondInput, options.fps.value_or(kDefaultEndlessFrameRate));
    const SourceInfo& info = source->Info();
    std::uint32_t width = info.width, height = info.height;
    // --size overrides the first input's size, and both sources are set to the result, so the
    // second input always matches the first.
    if (!options.size.empty()) {
        const auto size = ParseSize(options.size);
        if (!size) throw InputError("--size", "must be WIDTHxHEIGHT, e.g. 640x360, not '" + options.size + "'");
        std::tie(width, height) = *size;
    }
    source->SetOutputSize(width, height);
    if (secondSource) secondSource->SetOutputSize(width, height);
    std::unique_ptr<AudioPassThrough> audio;
    // Audio comes only from the first input; a second input's audio is never kept.
    if (options.keepAudio && source->AudioStream() != nullptr) {
        audio = std::make_unique<AudioPassThrough>(*source->AudioStream(), options.start);
        source->SetAudioPassThrough(audio.get());
    } else if (options.keepAudio) {
        std::fprintf(stderr, "zelto_render: warning: %s has no audio to keep\n", options.input.c_str());
    }
    const ScheduleOptions scheduleOptions{options.start, options.duration, options.frames, options.fps};
    FrameSchedule schedule(*source, scheduleOptions);
    SinkOptions sinkOptions;
    sinkOptions.width = width;
    sinkOptions.height = height;
    // Sinks use --fps when given, else the first input's own rate.
    sinkOptions.frameRate = options.fps.value_or(info.frameRate);
    sinkOptions.audio = audio.get();
    // Outputs open before the plugin loads, so an output that cannot be written fails as bad
    // input, exit code 2, before any GL work.
    Outputs outputs = OpenOutputs(options, sinkOptions);

    // The plugin reads "FX_PASS_TIMES" when it loads.
    if (options.passTimes) PassTimesCapture::RequestCpuTiming();
    std::string pluginDescription;
    std::unique_ptr<host::PluginLibrary> library = LoadPlugin(options.pluginPath, &pluginDescription);
    const std::uint32_t inputCount = PluginInputCount(*library, options);
    std::vector<KeyTrack> tracks;
    std::vector<ParameterAssignment> assignments;
    // --key and key-file tracks are appended after whatever tracks SplitAssignments produced from
    // --param.
    SplitAssignments(*library, options.parameters, tracks, assignments);
    for (KeyTrack& track : keyTracks) tracks.push_back(std::move(track));
    Automation automation(*library, std::move(tracks));

    RenderTargets targets;
    std::optional<host::PluginInstance> instance;
    // The GL release path, run explicitly on success and on failure.
    auto release = [&] {
        if (instance) instance->Deinstantiate();
        targets.Release();
        library->Deinitialise();
    };
    RenderStats stats;
    PassTimesCapture passTimes;
    try {
        // A second input texture is allocated only when the plugin takes two inputs.
        targets.Resize(width, height, inputCount > 1);
        instance = host::PluginInstance::Instantiate(*library, targets.output.FullViewport());
        // Instantiate reports failure by returning empty rather than throwing; it becomes a
        // HostError, exit code 1.
        if (!instance) {
            throw host::HostError("the plugin failed to instantiate (code 18) at " + std::to_string(width) + "x" +
                                  std::to_string(height));
        }
        // Fixed --param values are applied once, before the first frame.
        for (const ParameterAssignment& assignment : assignments) ApplyAssignment(*library, *instance, assignment);
        Progress progress(Progress::StyleFor(options.quiet), schedule.EstimatedTotal());
        RenderSettings settings;
        settings.bpm = options.bpm;
        settings.timeStartSeconds = options.timeStart;
        settings.inputCount = inputCount;
        // The second source goes to the render only when the plugin takes it; otherwise it stays
        // open but unread.
        settings.secondInput = inputCount > 1 ? secondSource.get() : nullptr;
        if (options.passTimes && !passTimes.Start())
            std::fprintf(stderr, "zelto_render: warning: --pass-times cannot capture standard error here\n");
        stats = RunRender(host::GlContext::Shared(), schedule, *instance, automation, targets, outputs.sinks, progress,
                          settings);
        passTimes.Stop();
        // Zero frames means the input or --start left nothing to render; this is reported as bad
        // input, exit code 2, and it also keeps the per-frame averages in the summary from
        // dividing by zero.
        if (stats.frames == 0) {
            throw InputError(options.input, options.start > 0.0 ? "has no frames from --start on" : "has no frames");
        }
        // Sinks are finished only after a successful run; on failure Finish is never called.
        for (FrameSink* sink : outputs.sinks) sink->Finish();
        progress.Finish();
    } catch (...) {
        // Pass timing stops and GL resources are released before the original exception is
        // rethrown to main.
        passTimes.Stop();
        release();
        throw;
    }
    release();
    if (options.passTimes) std::fprintf(stderr, "%s\n", passTimes.Summary().c_str());
    for (const std::string& violation : library->TakeStateViolations()) {
        std::fprintf(stderr, "GL state: %s\n", violation.c_str());
    }
    if (!options.quiet) {
        std::fprintf(stderr,
                     "rendered %lld frames at %ux%u through %s in %.2f s (%.1f ms per frame; plugin %.1f ms, host "
                     "%.1f ms)\n",
                     static_cast<long long>(stats.frames), width, height, pluginDescription.c_str(), stats.wallSeconds,
                     1000.0 * stats.wallSeconds / static_cast<double>(stats.frames),
                     1000.0 * stats.pluginSeconds / static_cast<double>(stats.frames),
                     1000.0 * stats.hostSeconds / static_cast<double>(stats.frames));
    }
    // Failed frames do not stop the render; the outputs are still finished, and the exit code
    // becomes 1.
    return stats.failedFrames == 0 ? 0 : 1;
}

}  // namespace
}  // namespace zelto::tools

// Parses options with CLI11, then maps outcomes to exit codes: usage errors and bad input give 2,
// any other exception 1, and help 0.
int main(int argc, char** argv) {
    zelto::tools::Options options;
    CLI::App app{"Renders a clip, pictures or the built-in demo through an FFGL plugin on a headless OpenGL 4.1 "
                 "context, to a video file, a PNG sequence and/or a contact sheet."};
    auto* plugin =
        app.add_option("--plugin", options.pluginPath, "FFGL plugin library (.so)")->check(CLI::ExistingFile);
    auto* isf = app.add_option("--isf", options.isfPath,
                               "an ISF shader (.fs) to render as the plugin zelto_isf would make of it, instead of "
                               "--plugin")
                    ->check(CLI::ExistingFile);
    // --plugin and --isf exclude each other; that at least one is given is checked by hand after
    // parsing.
    plugin->excludes(isf);
    app.add_option("--isf-host", options.isfHostPath,
                   "the ISF host plugin for --isf (default: Zelto_ISF_Host.so beside zelto_render)")
        ->check(CLI::ExistingFile);
    app.add_option("--input", options.input,
                   "a video file, an image sequence ('frames/%04d.png'), an image, or \"demo\" (animated figure on "
                   "transparency) or \"demo-backdrop\"");
    app.add_option("--input2", options.secondInput,
                   "a mixer's second input (an ISF transition's endImage), as --input; one picture per output frame "
                   "from its start, its last held when it ends");
    app.add_option("--out", options.outPath,
                   "output by extension: .mp4 (H.264), .mov (ProRes 4444 with alpha), .webm (VP9 with alpha), .gif, "
                   "a PNG pattern 'frames/%04d.png', or a folder for frame_NNNN.png");
    app.add_option("--sheet", options.sheetPath, "contact sheet PNG, frames over a checkerboard");
    app.add_option("--sheet-columns", options.sheetColumns, "contact sheet columns (0: about square)");
    // Cell widths outside 8 to 8192 pixels are refused at parse time.
    app.add_option("--sheet-cell-width", options.sheetCellWidth, "contact sheet cell width in pixels")
        ->check(CLI::Range(8u, 8192u));
    app.add_option("--size", options.size, "output size WIDTHxHEIGHT (default: the input's; the demo is 640x360)");
    app.add_option("--fps", options.fps,
                   "frame rate: resamples a clip to it; the demo and stills run at it (default 30)")
        ->check(CLI::Range(0.001, 10000.0));
    app.add_option("--start", options.start, "where in the clip to start, seconds")->check(CLI::NonNegativeNumber);
    app.add_option("--duration", options.duration, "how many seconds to render")->check(CLI::PositiveNumber);
    app.add_option("--frames", options.frames, "at most this many frames (the demo and stills: 24 by default)")
        ->check(CLI::Range(std::int64_t{1}, std::int64_t{10000000}));
    // No range check here, so a negative --time-start is accepted.
    app.add_option("--time-start", options.timeStart, "added to the clip time to give the host time, seconds");
    app.add_option("--bpm", options.bpm, "host tempo; the bar phase follows from it and the host time")
        ->check(CLI::Range(1.0f, 1000.0f));
    app.add_option("--param", options.parameters,
                   "Name=Value, repeatable; option parameters take their value or their label");
    app.add_flag("--pass-times", options.passTimes,
                 "time the plugin's pass segments on the CPU (FX_PASS_TIMES=cpu: glFinish at every segment, "
                 "which stalls the pipeline) and print each segment's median at the end");
    app.add_option("--key", options.keys, "Name=t0:v0,t1:v1,... linear keyframes in clip seconds, repeatable");
    app.add_option("--key-file", options.keyFile,
                   "JSON keyframes: {\"Name\": [[t, v], ...], \"Other\": {\"ease\": \"smooth\", \"keys\": [...]}}");
    app.add_flag("--keep-audio", options.keepAudio, "copy the input's audio into the output when it can hold it");
    app.add_flag("--quiet", options.quiet, "no progress line and no summary; warnings and errors still show");
    app.add_flag("--verbose", options.verbose, "also show FFmpeg's own log lines (hidden by default)");
    app.add_flag("--list-params", options.listParameters, "print the plugin's parameters and exit");
    try {
        app.parse(argc, argv);
        // Thrown as a CLI11 error so it gets the same message handling and exit code 2 as other
        // usage errors.
        if (options.pluginPath.empty() && options.isfPath.empty()) throw CLI::RequiredError("--plugin or --isf");
    } catch (const CLI::ParseError& error) {
        // app.exit prints the help or the error; help returns 0 and every other parse failure
        // becomes exit code 2.
        return app.exit(error) == 0 ? 0 : 2;
    }
    // Set before Render, so the FFmpeg log level applies to every file opened.
    zelto::tools::SetFfmpegLogVerbose(options.verbose);
    try {
        return zelto::tools::Render(options);
    } catch (const zelto::tools::InputError& error) {
        std::fprintf(stderr, "zelto_render: %s\n", error.what());
        return 2;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "zelto_render: %s\n", error.what());
        return 1;
    }
}
