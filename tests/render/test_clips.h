// Short clips made in the tests with FFmpeg (nothing committed): a square moving 4 pixels per
// frame, a half-transparent patch and, for clips with alpha, a transparent background; any
// encoder and container, any timestamps, and optionally a sine-tone audio track.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/pixfmt.h>
}

namespace zelto::test {

inline constexpr int kClipWidth = 160;
inline constexpr int kClipHeight = 90;
inline constexpr int kSquareSize = 24;
inline constexpr int kSquareTop = 40;          // rows counted from the top
inline constexpr int kSquareStepPixels = 4;    // per frame
inline constexpr std::uint8_t kSquare[4] = {230, 60, 40, 255};
inline constexpr std::uint8_t kBackground[4] = {20, 40, 120, 255};  // clips without alpha
inline constexpr std::uint8_t kPatch[4] = {40, 200, 90, 128};       // straight alpha
inline constexpr int kPatchLeft = 110, kPatchTop = 8, kPatchSize = 30;

struct ClipPlan {
    std::string path;            // the container follows the extension (a %03d.png pattern too)
    std::string encoder;         // "prores_ks", "libvpx-vp9", "png", "libx264", ...
    AVPixelFormat pixelFormat = AV_PIX_FMT_RGBA;
    std::vector<double> times;   // one frame per timestamp, seconds
    bool alpha = true;           // transparent background
    bool audio = false;          // a 48 kHz mono PCM tone as long as the video
    const char* encoderOptions = "";
};

std::vector<double> EvenTimes(int count, double framesPerSecond);

// Straight RGBA, rows top-down, of frame `index`.
std::vector<std::uint8_t> ClipPicture(int index, bool alpha);
int SquareLeft(int index);

// Throws std::runtime_error when FFmpeg refuses.
void WriteClip(const ClipPlan& plan);

// A container with a video stream and no frames at all.
void WriteEmptyClip(const std::string& path);

}  // namespace zelto::test
