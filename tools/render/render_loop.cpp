#include "tools/render/render_loop.h"

#include <chrono>
#include <cstdio>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

#include "host/plugin_instance.h"
#include "tools/render/automation.h"
#include "tools/render/bounded_queue.h"
#include "tools/render/frame_schedule.h"
#include "tools/render/frame_sink.h"
#include "tools/render/progress.h"

namespace zelto::tools {
namespace {

// Pictures in flight per queue: enough to ride out an uneven frame, few enough for 4K.
constexpr std::size_t kQueueDepth = 3;

struct PipelineFrame {
    host::Rgba8Image picture;
    ScheduledFrame timing;
};
using FramePointer = std::unique_ptr<PipelineFrame>;

using Clock = std::chrono::steady_clock;
double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// The first failure of any stage; recording it closes every queue so all stages stop.
class Failure {
public:
    explicit Failure(std::vector<BoundedQueue<FramePointer>*> queues) : queues_(std::move(queues)) {}
    // `error` may be null when the GL thread itself is unwinding with its own exception.
    void Record(std::exception_ptr error) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!error_) error_ = error;
            aborted_ = true;
        }
        for (BoundedQueue<FramePointer>* queue : queues_) queue->Close();
    }
    bool Aborted() {
        std::lock_guard<std::mutex> lock(mutex_);
        return aborted_;
    }
    void RethrowIfAny() {
        std::lock_guard<std::mutex> lock(mutex_);
        if (error_) std::rethrow_exception(error_);
    }

private:
    std::vector<BoundedQueue<FramePointer>*> queues_;
    std::mutex mutex_;
    std::exception_ptr error_;
    bool aborted_ = false;
};

// Joins the worker threads on every way out of RunRender, after stopping them on failure.
class ThreadsGuard {
public:
    explicit ThreadsGuard(Failure& failure) : failure_(failure) {}
    ~ThreadsGuard() {
        if (std::uncaught_exceptions() > 0) failure_.Record(nullptr);
        for (std::thread& thread : threads_) {
            if (thread.joinable()) thread.join();
        }
    }
    void Add(std::thread thread) { threads_.push_back(std::move(thread)); }
    void JoinAll() {
        for (std::thread& thread : threads_) thread.join();
    }

private:
    Failure& failure_;
    std::vector<std::thread> threads_;
};

void FillPool(BoundedQueue<FramePointer>& pool) {
    for (std::size_t i = 0; i < kQueueDepth; ++i) pool.Push(std::make_unique<PipelineFrame>());
}

}  // namespace

void RenderTargets::Resize(std::uint32_t width, std::uint32_t height) {
    if (!output.Valid() || output.Width() != width || output.Height() != height) {
        output.Release();
        output = host::HostFramebuffer::Create(width, height);
    }
    readback.Resize(width, height);
}

void RenderTargets::Release() {
    input.Release();
    output.Release();
    readback.Release();
}

RenderStats RunRender(FrameSchedule& schedule, host::PluginInstance& instance, Automation& automation,
                      RenderTargets& targets, const std::vector<FrameSink*>& sinks, Progress& progress,
                      const RenderSettings& settings) {
    BoundedQueue<FramePointer> decodePool(kQueueDepth), decoded(kQueueDepth);
    BoundedQueue<FramePointer> encodePool(kQueueDepth), toEncode(kQueueDepth);
    FillPool(decodePool);
    FillPool(encodePool);
    Failure failure({&decodePool, &decoded, &encodePool, &toEncode});
    RenderStats stats;
    const Clock::time_point start = Clock::now();
    {
        ThreadsGuard threads(failure);
        threads.Add(std::thread([&] {
            try {
                FramePointer frame;
                while (decodePool.Pop(frame)) {
                    if (!schedule.Next(frame->picture, frame->timing)) break;
                    if (!decoded.Push(std::move(frame))) return;
                }
                decoded.Close();
            } catch (...) {
                failure.Record(std::current_exception());
            }
        }));
        threads.Add(std::thread([&] {
            try {
                FramePointer frame;
                while (toEncode.Pop(frame) && !failure.Aborted()) {
                    for (FrameSink* sink : sinks) sink->Write(frame->picture, frame->timing.outputSeconds);
                    progress.FrameDone();
                    if (!encodePool.Push(std::move(frame))) return;
                }
            } catch (...) {
                failure.Record(std::current_exception());
            }
        }));

        std::vector<ScheduledFrame> inFlight;  // timings of the frames in the read-back ring, oldest first
        auto completeOldest = [&] {
            FramePointer out;
            if (!encodePool.Pop(out)) return false;
            targets.readback.FinishOldest(out->picture);
            out->timing = inFlight.front();
            inFlight.erase(inFlight.begin());
            return toEncode.Push(std::move(out));
        };
        FramePointer frame;
        bool stopped = false;
        while (!stopped && decoded.Pop(frame)) {
            Clock::time_point hostStart = Clock::now();
            if (!targets.input.Valid() || targets.input.Info()->width != frame->picture.width ||
                targets.input.Info()->height != frame->picture.height) {
                targets.input.Release();
                targets.input = host::InputTexture::Create(frame->picture);
            } else {
                targets.input.Update(frame->picture);
            }
            const ScheduledFrame timing = frame->timing;
            if (!decodePool.Push(std::move(frame))) break;
            automation.Apply(instance, timing.index, timing.clipSeconds);
            targets.output.Clear(0.0f, 0.0f, 0.0f, 0.0f);
            stats.hostSeconds += SecondsSince(hostStart);

            const Clock::time_point pluginStart = Clock::now();
            const host::HostClock clock = host::HostClock::At(settings.timeStartSeconds + timing.clipSeconds, settings.bpm);
            if (instance.RenderFrame(clock, targets.output, targets.input.Info()) != ffgl::kSuccess) {
                std::fprintf(stderr, "zelto_render: frame %lld: the plugin answered failure (code 17)\n",
                             static_cast<long long>(timing.index));
                ++stats.failedFrames;
            }
            if (settings.afterPluginFrame) settings.afterPluginFrame(timing.index);
            stats.pluginSeconds += SecondsSince(pluginStart);

            hostStart = Clock::now();
            targets.readback.Start(targets.output);
            inFlight.push_back(timing);
            ++stats.frames;
            if (targets.readback.Full()) stopped = !completeOldest();
            stats.hostSeconds += SecondsSince(hostStart);
        }
        while (!stopped && targets.readback.Pending() > 0) stopped = !completeOldest();
        toEncode.Close();
        threads.JoinAll();
    }
    failure.RethrowIfAny();
    stats.wallSeconds = SecondsSince(start);
    return stats;
}

}  // namespace zelto::tools
