// zelto_render: renders frames through any FFGL plugin on the headless host and writes them as
// PNG files and one contact sheet. Exit code 0 on success, 1 on any failure, 2 on bad usage.
//
//   zelto_render --plugin build/Zelto_Korvo.so --frames 24 --size 640x360 --param Copies=5
//                --bpm 128 --fps 30 --input demo --out out/frames --sheet out/sheet.png
#include <CLI/CLI.hpp>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "host/demo_figure.h"
#include "host/gl_context.h"
#include "host/gl_state_check.h"
#include "host/host_error.h"
#include "host/host_framebuffer.h"
#include "host/image_io.h"
#include "host/input_texture.h"
#include "host/plugin_instance.h"
#include "host/plugin_library.h"
#include "tools/contact_sheet.h"
#include "tools/parameter_assignment.h"

namespace zelto::tools {
namespace {

struct Options {
    std::string pluginPath;
    int frames = 24;
    std::string size = "640x360";
    std::vector<std::string> parameters;
    float bpm = 120.0f;
    double timeStart = 0.0;
    double fps = 30.0;
    std::string input = "demo";
    std::string outDirectory;
    std::string sheetPath;
    std::uint32_t sheetColumns = 0;
    std::uint32_t sheetCellWidth = 320;
    bool listParameters = false;
};

void PrintLog(const char* message) { std::fprintf(stderr, "[plugin] %s\n", message != nullptr ? message : ""); }

const char* TypeName(ffgl::Value type) {
    switch (type) {
        case ffgl::kTypeBoolean: return "boolean";
        case ffgl::kTypeEvent: return "event";
        case ffgl::kTypeStandard: return "standard";
        case ffgl::kTypeOption: return "option";
        case ffgl::kTypeInteger: return "integer";
        case ffgl::kTypeFile: return "file";
        case ffgl::kTypeText: return "text";
        default: return "other";
    }
}

void ListParameters(host::PluginLibrary& library) {
    const std::uint32_t count = library.ParameterCount();
    for (std::uint32_t index = 0; index < count && count != ffgl::kFailure; ++index) {
        const ffgl::Value type = library.ParameterType(index);
        std::printf("%2u  %-20s %-9s", index, library.ParameterName(index).value_or("?").c_str(), TypeName(type));
        if (type == ffgl::kTypeText || type == ffgl::kTypeFile) {
            std::printf(" default \"%s\"", library.ParameterDefaultText(index).value_or("").c_str());
        } else {
            std::printf(" default %g", library.ParameterDefaultFloat(index));
        }
        if (const std::optional<host::ParameterRange> range = library.Range(index)) {
            std::printf("  range %g..%g", range->min, range->max);
        }
        if (type == ffgl::kTypeOption) {
            const ffgl::Value elements = library.ElementCount(index);
            std::printf("  options:");
            for (std::uint32_t e = 0; e < elements && elements != ffgl::kFailure; ++e) {
                std::printf(" %g=%s", library.ElementValue(index, e), library.ElementName(index, e).value_or("?").c_str());
            }
        }
        std::printf("\n");
    }
}

// The picture source: the animated demo figure, or a still image.
class InputSource {
public:
    InputSource(const std::string& choice, std::uint32_t width, std::uint32_t height) {
        if (choice == "demo" || choice == "demo-backdrop") {
            animated_ = true;
            background_ = choice == "demo" ? host::DemoBackground::kTransparent : host::DemoBackground::kBackdrop;
            picture_ = host::Rgba8Image(width, height);
        } else {
            picture_ = host::LoadImagePremultiplied(choice);
        }
    }
    const host::Rgba8Image& PictureAt(double timeSeconds) {
        if (animated_) host::DrawDemoFigure(picture_, timeSeconds, background_);
        return picture_;
    }
    bool Animated() const { return animated_; }

private:
    bool animated_ = false;
    host::DemoBackground background_ = host::DemoBackground::kTransparent;
    host::Rgba8Image picture_;
};

std::string FramePath(const std::string& directory, int index) {
    char name[32];
    std::snprintf(name, sizeof name, "frame_%04d.png", index);
    return (std::filesystem::path(directory) / name).string();
}

void CreateParentDirectory(const std::string& path) {
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (!parent.empty()) std::filesystem::create_directories(parent);
}

int Render(const Options& options) {
    const auto size = ParseSize(options.size);
    if (!size) throw host::HostError("--size must be WIDTHxHEIGHT, e.g. 640x360, not '" + options.size + "'");
    const auto [width, height] = *size;
    std::vector<ParameterAssignment> assignments;
    for (const std::string& text : options.parameters) assignments.push_back(ParseAssignment(text));

    // Mesa's llvmpipe offers 4.1 core only with these overrides; an explicit setting wins.
    setenv("MESA_GL_VERSION_OVERRIDE", "4.1", 0);
    setenv("MESA_GLSL_VERSION_OVERRIDE", "410", 0);
    host::GlContext& context = host::GlContext::Shared();

    std::unique_ptr<host::PluginLibrary> library = host::PluginLibrary::Load(options.pluginPath);
    library->SetLogCallback(&PrintLog);
    const std::optional<host::PluginIdentity> identity = library->Info();
    if (!identity) throw host::HostError("the plugin answered no plugin information (code 0)");
    if (library->Initialise() != ffgl::kSuccess) throw host::HostError("the plugin failed to initialise (code 34)");
    if (options.listParameters) {
        ListParameters(*library);
        library->Deinitialise();
        return 0;
    }
    std::fprintf(stderr, "plugin '%s' (%s), API %u.%u, on %s\n", identity->name.c_str(), identity->uniqueId.c_str(),
                 identity->apiMajor, identity->apiMinor, context.Renderer().c_str());

    InputSource source(options.input, width, height);
    const host::Rgba8Image& firstPicture = source.PictureAt(options.timeStart);
    host::InputTexture input = host::InputTexture::Create(firstPicture);
    host::HostFramebuffer target = host::HostFramebuffer::Create(width, height);
    std::optional<host::PluginInstance> instance = host::PluginInstance::Instantiate(*library, target.FullViewport());
    if (!instance) throw host::HostError("the plugin failed to instantiate (code 18) at " + options.size);
    for (const ParameterAssignment& assignment : assignments) ApplyAssignment(*library, *instance, assignment);

    if (!options.outDirectory.empty()) std::filesystem::create_directories(options.outDirectory);
    std::vector<host::Rgba8Image> sheetFrames;
    host::Rgba8Image frame;
    const auto start = std::chrono::steady_clock::now();
    int failures = 0;
    for (int index = 0; index < options.frames; ++index) {
        const double time = options.timeStart + index / options.fps;
        if (source.Animated() && index > 0) input.Update(source.PictureAt(time));
        target.Clear(0.0f, 0.0f, 0.0f, 0.0f);
        const ffgl::Value result = instance->RenderFrame(host::HostClock::At(time, options.bpm), target, input.Info());
        if (result != ffgl::kSuccess) {
            std::fprintf(stderr, "frame %d: the plugin answered failure (code 17)\n", index);
            ++failures;
        }
        target.ReadRgba8(frame);
        if (!options.outDirectory.empty()) host::WritePngPremultiplied(FramePath(options.outDirectory, index), frame);
        if (!options.sheetPath.empty()) sheetFrames.push_back(frame);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    instance->Deinstantiate();
    input.Release();
    target.Release();
    library->Deinitialise();
    for (const std::string& violation : library->TakeStateViolations()) {
        std::fprintf(stderr, "GL state: %s\n", violation.c_str());
    }
    if (!options.sheetPath.empty()) {
        CreateParentDirectory(options.sheetPath);
        ContactSheetLayout layout;
        layout.columns = options.sheetColumns;
        layout.cellWidth = options.sheetCellWidth;
        host::WritePngPremultiplied(options.sheetPath, ComposeContactSheet(sheetFrames, layout));
    }
    std::fprintf(stderr, "rendered %d frames at %ux%u in %.2f s (%.1f ms per frame, readback and files included)\n",
                 options.frames, width, height, seconds, 1000.0 * seconds / options.frames);
    return failures == 0 ? 0 : 1;
}

}  // namespace
}  // namespace zelto::tools

int main(int argc, char** argv) {
    zelto::tools::Options options;
    CLI::App app{"Renders frames through an FFGL plugin on a headless OpenGL 4.1 context."};
    app.add_option("--plugin", options.pluginPath, "FFGL plugin library (.so)")->required()->check(CLI::ExistingFile);
    app.add_option("--frames", options.frames, "number of frames")->check(CLI::Range(1, 100000));
    app.add_option("--size", options.size, "output size WIDTHxHEIGHT");
    app.add_option("--param", options.parameters,
                   "Name=Value, repeatable; option parameters take their value or their label");
    app.add_option("--bpm", options.bpm, "host tempo; the bar phase follows from it and the time")
        ->check(CLI::Range(1.0f, 1000.0f));
    app.add_option("--time-start", options.timeStart, "host time of the first frame, seconds");
    app.add_option("--fps", options.fps, "frames per second of host time")->check(CLI::Range(0.001, 10000.0));
    app.add_option("--input", options.input,
                   "image file, or \"demo\" (animated figure on transparency) or \"demo-backdrop\"");
    app.add_option("--out", options.outDirectory, "folder for frame_NNNN.png (straight alpha)");
    app.add_option("--sheet", options.sheetPath, "contact sheet PNG, frames over a checkerboard");
    app.add_option("--sheet-columns", options.sheetColumns, "contact sheet columns (0: about square)");
    app.add_option("--sheet-cell-width", options.sheetCellWidth, "contact sheet cell width in pixels")
        ->check(CLI::Range(8u, 8192u));
    app.add_flag("--list-params", options.listParameters, "print the plugin's parameters and exit");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        return app.exit(error) == 0 ? 0 : 2;
    }
    try {
        return zelto::tools::Render(options);
    } catch (const zelto::host::HostError& error) {
        std::fprintf(stderr, "zelto_render: %s\n", error.what());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "zelto_render: %s\n", error.what());
    }
    return 1;
}
