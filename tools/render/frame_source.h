// Where the pictures come from: a clip, an image sequence or a still image read with FFmpeg
// (video_source.cpp), or the built-in animated demo figure. Every source hands out pictures at
// the output size, premultiplied RGBA with rows bottom-up (host/image.h), each with its time
// in seconds from the start of the clip.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "host/image.h"

namespace zelto::tools {

class AudioPassThrough;

struct SourceInfo {
    std::uint32_t width = 0;   // the picture's own size
    std::uint32_t height = 0;
    double frameRate = 0.0;    // nominal frames per second; 0 when unknown
    std::int64_t frameCount = 0;  // estimate for the progress line; 0 when unknown
    bool endless = false;      // the demo and still images have no end of their own
    bool hasAlpha = false;
    bool hasAudio = false;
};

class FrameSource {
public:
    virtual ~FrameSource() = default;
    virtual const SourceInfo& Info() const = 0;
    // Size of the pictures Next() hands out (scaled when it differs from the picture's own).
    virtual void SetOutputSize(std::uint32_t width, std::uint32_t height) = 0;
    // Positions the source at or before `seconds`; frames before it may still come.
    virtual void Seek(double seconds) = 0;
    // The next picture and its time; false at the end. Throws InputError when it cannot decode.
    virtual bool Next(host::Rgba8Image& picture, double& timeSeconds) = 0;
    // Audio packets met while reading go there (media sources only; null stops it).
    virtual void SetAudioPassThrough(AudioPassThrough* audio) { (void)audio; }
    // The source's audio stream for --keep-audio, or null.
    virtual const struct AVStream* AudioStream() const { return nullptr; }
};

// "demo" and "demo-backdrop" make the demo figure at `endlessFrameRate`; anything else is
// opened with FFmpeg (a still image repeats at `endlessFrameRate`). Throws InputError naming
// the file and the reason when it cannot be read.
std::unique_ptr<FrameSource> OpenSource(const std::string& input, double endlessFrameRate);

}  // namespace zelto::tools
