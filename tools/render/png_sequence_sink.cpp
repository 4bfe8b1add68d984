// PNG sequences: "frames/%04d.png" (any printf integer pattern) or a folder of frame_NNNN.png,
// numbered from 0. Every file is staged and all are renamed into place at the end.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <vector>

#include "tools/render/contact_sheet.h"
#include "tools/render/frame_sink.h"
#include "tools/render/png_encoder.h"
#include "tools/render/render_error.h"
#include "tools/render/staged_output.h"

namespace zelto::tools {
namespace {

class PngSequenceSink : public FrameSink {
public:
    explicit PngSequenceSink(std::string pattern) : pattern_(std::move(pattern)) {}

    // The file number is the count of files so far, so "frames/%04d.png" gives frames/0000.png,
    // then frames/0001.png and so on.
    void Write(const PictureView& picture, double) override {
        char name[4096];
        std::snprintf(name, sizeof name, pattern_.c_str(), static_cast<int>(files_.size()));
        files_.emplace_back(name);
        WriteWholeFile(files_.back().WritePath(), encoder_.Encode(picture), name);
    }

    void Finish() override {
        for (StagedOutput& file : files_) file.Commit();
    }

private:
    std::string pattern_;
    PngEncoder encoder_;
    std::vector<StagedOutput> files_;
};

class ContactSheetSink : public FrameSink {
public:
    ContactSheetSink(const std::string& path, std::uint32_t columns, std::uint32_t cellWidth)
        : output_(path) {
        layout_.columns = columns;
        layout_.cellWidth = cellWidth;
    }

    // Cells are kept at their final size, so a long clip does not keep every full frame.
    void Write(const PictureView& view, double) override {
        CopyPicture(view, picture_);
        const host::Rgba8Image& picture = picture_;
        // Cells never grow: a picture narrower than cellWidth keeps its own width.
        const std::uint32_t cellWidth = std::min(layout_.cellWidth, picture.width);
        // Height follows the aspect ratio, with the product taken in 64 bits: 1920x1080 at width
        // 320 gives 1080 * 320 / 1920 = 180, and a very flat picture still gets at least 1 row.
        const auto cellHeight = std::max<std::uint32_t>(
            1, static_cast<std::uint32_t>(static_cast<std::uint64_t>(picture.height) * cellWidth / picture.width));
        cells_.push_back(Downscale(picture, cellWidth, cellHeight));
    }

    void Finish() override {
        PngEncoder encoder;
        // The sheet has its own local encoder, opened once here at the sheet's size.
        const host::Rgba8Image sheet = ComposeContactSheet(cells_, layout_);
        WriteWholeFile(output_.WritePath(), encoder.Encode(ViewOf(sheet)), output_.Path());
        output_.Commit();
    }

private:
    StagedOutput output_;
    ContactSheetLayout layout_;
    std::vector<host::Rgba8Image> cells_;
    host::Rgba8Image picture_;
};

// One integer conversion such as %d or %04d, and no other '%' but "%%".
bool IsSequencePattern(const std::string& path) {
    // Matches "frames/%04d.png" and "100%%_%d.png"; refuses "%s.png", "%d_%d.png" and a lone '%'.
    static const std::regex kPattern(R"(([^%]|%%)*%0?[0-9]*d([^%]|%%)*)");
    return std::regex_match(path, kPattern);
}

}  // namespace

std::unique_ptr<FrameSink> OpenPngSequenceSink(const std::string& path) {
    namespace fs = std::filesystem;
    // Any '%' makes the path a pattern, which must pass both checks before a sink is made.
    if (path.find('%') != std::string::npos) {
        if (!IsSequencePattern(path) || fs::path(path).extension() != ".png") {
            throw InputError(path, "a frame pattern needs one %d (or %04d, ...) and the extension .png");
        }
        StagedOutput probe(path);  // checks the folder now rather than at the first frame
        (void)probe;
        return std::make_unique<PngSequenceSink>(path);
    }
    // A path with an extension but no '%' is not a sequence; returning null lets OpenSink try a
    // media format.
    if (fs::path(path).has_extension()) return nullptr;
    const fs::path parent = fs::path(path).parent_path();
    std::error_code error;
    // Only the last folder is created here; its parent must already exist.
    if (!parent.empty() && !fs::is_directory(parent, error)) {
        throw InputError(path, "the folder '" + parent.string() + "' does not exist");
    }
    // An existing folder is reused without an error, while a file already at the path fails one of
    // the two checks below.
    fs::create_directory(path, error);
    if (error || !fs::is_directory(path)) throw InputError(path, "cannot create the folder");
    // Inside a folder, frames are named frame_0000.png, frame_0001.png and so on.
    return std::make_unique<PngSequenceSink>((fs::path(path) / "frame_%04d.png").string());
}

std::unique_ptr<FrameSink> OpenContactSheetSink(const std::string& path, std::uint32_t columns,
                                                std::uint32_t cellWidth) {
    return std::make_unique<ContactSheetSink>(path, columns, cellWidth);
}

std::unique_ptr<FrameSink> OpenSink(const std::string& path, const SinkOptions& options) {
    // PNG sequences are tried first, and a null from OpenMediaSink falls through to the error.
    if (std::unique_ptr<FrameSink> sequence = OpenPngSequenceSink(path)) return sequence;
    if (std::unique_ptr<FrameSink> media = OpenMediaSink(path, options)) return media;
    throw InputError(path, "unsupported output format '" + std::filesystem::path(path).extension().string() +
                               "': use .mp4, .mov, .webm, .gif, a PNG pattern such as frames/%04d.png, or a folder");
}

}  // namespace zelto::tools
