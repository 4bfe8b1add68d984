/*
 * Two endless FrameSources share EndlessClock for their timestamps. DemoSource draws the demo
 * figure afresh at the output size for each frame. StillSource decodes the first picture of a
 * wrapped source once and hands out copies of it. DemoSource never reports an end, and StillSource
 * does so only when the wrapped source yields no picture. A caller must therefore bound the frame
 * count itself.
 */
#include "tools/render/demo_source.h"

#include <cmath>
#include <utility>


namespace zelto::tools {
namespace {

// Frame k of an endless source sits at k / frameRate; Seek moves k.
class EndlessClock {
public:
    explicit EndlessClock(double frameRate) : frameRate_(frameRate) {}
    // The epsilon keeps a product that rounding pushed slightly above a whole number on that
    // frame, instead of moving it to the next. Seeking to 2.0 s at 25 fps gives index 50.
    void Seek(double seconds) { index_ = static_cast<std::int64_t>(std::ceil(seconds * frameRate_ - 1e-6)); }
    // Returns the time of the current index, then steps it: after Seek(2.0) at 25 fps, successive
    // calls give 2.0, 2.04, 2.08.
    double Advance() { return static_cast<double>(index_++) / frameRate_; }

private:
    double frameRate_;
    std::int64_t index_ = 0;
};

class DemoSource : public FrameSource {
public:
    DemoSource(host::DemoBackground background, double frameRate) : background_(background), clock_(frameRate) {
        info_.width = 640;
        info_.height = 360;
        info_.frameRate = frameRate;
        info_.endless = true;
        // Only the transparent background makes pictures with alpha; the others are reported as
        // opaque.
        info_.hasAlpha = background == host::DemoBackground::kTransparent;
    }
    const SourceInfo& Info() const override { return info_; }
    void SetOutputSize(std::uint32_t width, std::uint32_t height) override {
        width_ = width;
        height_ = height;
    }
    void Seek(double seconds) override { clock_.Seek(seconds); }
    bool Next(host::Rgba8Image& picture, double& timeSeconds) override {
        // Storage is reallocated only when the output size changed, so steady rendering reuses the
        // caller's picture.
        if (picture.width != width_ || picture.height != height_) picture = host::Rgba8Image(width_, height_);
        timeSeconds = clock_.Advance();
        host::DrawDemoFigure(picture, timeSeconds, background_);
        return true;
    }

private:
    SourceInfo info_;
    host::DemoBackground background_;
    EndlessClock clock_;
    std::uint32_t width_ = 640;
    std::uint32_t height_ = 360;
};

class StillSource : public FrameSource {
public:
    StillSource(std::unique_ptr<FrameSource> image, double frameRate) : image_(std::move(image)), clock_(frameRate) {
        // Keeps the image's size and alpha but clears its frame count. A repeated still has no
        // count of its own, so the schedule's endless default applies.
        info_ = image_->Info();
        info_.frameRate = frameRate;
        info_.frameCount = 0;
        info_.endless = true;
    }
    const SourceInfo& Info() const override { return info_; }
    // The size is forwarded to the wrapped source. Since the still is decoded only once, a size
    // set after the first Next no longer changes it.
    void SetOutputSize(std::uint32_t width, std::uint32_t height) override { image_->SetOutputSize(width, height); }
    void Seek(double seconds) override { clock_.Seek(seconds); }
    bool Next(host::Rgba8Image& picture, double& timeSeconds) override {
        if (!decoded_) {
            // The image's own timestamp is discarded; every frame's time comes from the clock.
            double imageTime = 0.0;
            if (!image_->Next(still_, imageTime)) return false;
            decoded_ = true;
        }
        picture = still_;  // reuses picture's storage when the size matches
        timeSeconds = clock_.Advance();
        return true;
    }

private:
    std::unique_ptr<FrameSource> image_;
    SourceInfo info_;
    host::Rgba8Image still_;
    bool decoded_ = false;
    EndlessClock clock_;
};

}  // namespace

std::unique_ptr<FrameSource> MakeDemoSource(host::DemoBackground background, double frameRate) {
    return std::make_unique<DemoSource>(background, frameRate);
}

std::unique_ptr<FrameSource> MakeStillSource(std::unique_ptr<FrameSource> image, double frameRate) {
    return std::make_unique<StillSource>(std::move(image), frameRate);
}

}  // namespace zelto::tools
