/*
 * Drives one FFGL plugin instance for one element on the GL thread. Start checks GStreamer's
 * context and loads the GL entry points, the plugin and the alpha passes. Configure makes the
 * output framebuffer and instantiates or resizes the instance. Render premultiplies each input
 * into its own framebuffer, sends values, time and beat, has the plugin draw into the output, then
 * converts that into GStreamer's texture; Stop undoes all of it. Each call into the plugin runs
 * under the loaded plugin's call lock with a PluginCallLog gathering its messages, inside a saved
 * and restored GL state.
 */
#include "gst/ffgl_session.h"

#include <GL/glew.h>

#include "gst/loaded_plugin.h"
#include "host/gl_entry_points.h"
#include "host/host_error.h"
#include "host/scoped_ffgl_gl_state.h"

// The GST_*_OBJECT logging macros below write to this category.
#define GST_CAT_DEFAULT zelto_ffgl_debug

namespace zelto::gst {

FfglSession::FfglSession(const host::PluginDescription& plugin, GstElement* element)
    : plugin_(plugin), element_(element) {}

// renderer_ fills the debug text and is empty until Start sets it.
void FfglSession::PostError(const std::string& what, const std::string& reason) const {
    GST_ELEMENT_ERROR(element_, LIBRARY, INIT,
                      ("FFGL plugin \"%s\" %s: %s", plugin_.name.c_str(), what.c_str(), reason.c_str()),
                      ("plugin file %s, on %s", plugin_.file.c_str(), renderer_.c_str()));
}

bool FfglSession::Start(GstGLContext* context) {
    gint major = 0, minor = 0;
    gst_gl_context_get_gl_version(context, &major, &minor);
    char* api = gst_gl_api_to_string(gst_gl_context_get_gl_api(context));
    // Set first from GStreamer's context so that the version refusal below can name it.
    renderer_ = std::string(api) + " " + std::to_string(major) + "." + std::to_string(minor);
    g_free(api);
    if (!gst_gl_context_check_gl_version(context, GST_GL_API_OPENGL3, 4, 1)) {
        PostError("cannot start", "it needs an OpenGL 4.1 core profile context, and GStreamer's is " + renderer_);
        return false;
    }
    try {
        const host::GlIdentity identity = host::LoadGlEntryPoints();
        // Once the entry points load, the driver's own renderer and version replace it in later
        // messages.
        renderer_ = identity.renderer + ", OpenGL " + identity.version;
    } catch (const host::HostError& failure) {
        PostError("cannot start", failure.what());
        return false;
    }
    std::string error;
    loaded_ = LoadedPlugin::Get(plugin_.file, error);
    if (loaded_ == nullptr) {
        PostError("cannot be loaded", error);
        return false;
    }
    // The GL state is restored when Start returns, whichever way it returns.
    host::ScopedFfglGlState glState;
    if (!passes_.Create(error)) {
        PostError("cannot start", error);
        return false;
    }
    return true;
}

bool FfglSession::Configure(std::uint32_t width, std::uint32_t height, const std::vector<ParameterValue>& allValues) {
    if (instance_ && width == width_ && height == height_) return true;
    host::ScopedFfglGlState glState;
    // The old framebuffer goes first. If a new one cannot be made, the session is left without one
    // and the instance stays as it was.
    output_.Release();
    try {
        output_ = host::HostFramebuffer::Create(width, height);
    } catch (const host::HostError& failure) {
        PostError("cannot start", failure.what());
        return false;
    }
    // Bound before the plugin is instantiated or resized, so that call runs with the output as the
    // current framebuffer.
    output_.Bind();
    const ffgl::Viewport viewport{0, 0, width, height};
    PluginCallLog log(element_);
    auto lock = loaded_->CallLock();
    if (instance_) {
        GST_INFO_OBJECT(element_, "resizing to %ux%u", width, height);
        instance_->Resize(viewport);
    } else {
        instance_ = host::PluginInstance::Instantiate(loaded_->Library(), viewport);
        if (!instance_) {
            const std::string said = log.Messages();
            // The call lock is released before the error is posted.
            lock.unlock();
            PostError("failed to instantiate",
                      said.empty() ? "the plugin answered failure to instantiation (code 18) at " + std::to_string(width) +
                                         "x" + std::to_string(height)
                                   : said);
            return false;
        }
        GST_INFO_OBJECT(element_, "instantiated at %ux%u", width, height);
        // Only a fresh instance gets every value; a resized one keeps what it had.
        SendValues(allValues);
    }
    width_ = width;
    height_ = height;
    return true;
}

// A refused value is only logged at debug level, and the rest are still sent. Texts and buffers
// have their own calls; every other kind goes as one number.
void FfglSession::SendValues(const std::vector<ParameterValue>& values) {
    for (const ParameterValue& value : values) {
        ffgl::Value answer = ffgl::kSuccess;
        switch (value.kind) {
            case PropertyKind::kText: answer = instance_->SetParameterText(value.index, value.text); break;
            case PropertyKind::kFloatArray: answer = instance_->SetBufferValues(value.index, value.elements); break;
            default: answer = instance_->SetParameter(value.index, value.number); break;
        }
        if (answer != ffgl::kSuccess) GST_DEBUG_OBJECT(element_, "the plugin refused a value for parameter %u", value.index);
    }
}

bool FfglSession::PrepareInputs(const std::vector<std::optional<SessionInput>>& inputs) {
    // The three lists always match inputs in length. An absent input leaves a null pointer in its
    // slot, which the plugin receives as such.
    inputs_.resize(inputs.size());
    inputRecords_.resize(inputs.size());
    inputPointers_.resize(inputs.size());
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        inputPointers_[i] = nullptr;
        if (!inputs[i]) continue;
        const SessionInput& input = *inputs[i];
        host::HostFramebuffer& target = inputs_[i];
        // A framebuffer is remade only when its input's size changes, e.g. an input at 1920x1080
        // after 1280x720.
        if (target.Width() != input.width || target.Height() != input.height) {
            target.Release();
            try {
                target = host::HostFramebuffer::Create(input.width, input.height);
            } catch (const host::HostError& failure) {
                PostError("cannot take its input", failure.what());
                return false;
            }
        }
        passes_.Premultiply(input.texture, target.Framebuffer(), input.width, input.height);
        inputRecords_[i] = ffgl::TextureInfo{input.width, input.height, input.width, input.height, target.Texture()};
        // Points into inputRecords_, which is not resized again before ProcessFrame reads it.
        inputPointers_[i] = &inputRecords_[i];
    }
    return true;
}

bool FfglSession::Render(const std::vector<std::optional<SessionInput>>& inputs, std::uint32_t outputTexture,
                         double hostSeconds, float bpm, const std::vector<ParameterValue>& changes) {
    if (!instance_) return false;
    host::ScopedFfglGlState glState;
    if (!PrepareInputs(inputs)) return false;
    const host::HostClock clock = host::HostClock::At(hostSeconds, bpm);
    ffgl::Value answer = ffgl::kSuccess;
    std::string said;
    {
        PluginCallLog log(element_);
        auto lock = loaded_->CallLock();
        SendValues(changes);
        // Time goes only to plugins whose description says they take host time; the beat goes to
        // every plugin.
        if (plugin_.takesHostTime) instance_->SetTime(clock.timeSeconds);
        instance_->SetBeatInfo(clock.bpm, clock.barPhase);
        output_.Bind();
        answer = instance_->ProcessFrame(inputPointers_.data(), static_cast<std::uint32_t>(inputPointers_.size()),
                                         output_.Framebuffer());
        said = log.Messages();
    }
    // Warns only on the first refusal of a run: refusal, refusal, success, refusal gives two
    // warnings.
    if (answer != ffgl::kSuccess && !frameFailing_) {
        GST_ELEMENT_WARNING(element_, LIBRARY, FAILED,
                            ("FFGL plugin \"%s\" refused to draw a frame: %s", plugin_.name.c_str(),
                             said.empty() ? "it answered failure (code 17)" : said.c_str()),
                            ("at host time %.3f s; further refused frames are not reported until one is drawn",
                             hostSeconds));
    }
    frameFailing_ = answer != ffgl::kSuccess;
    // Runs even after a refusal, copying whatever the output framebuffer holds, and the frame
    // still counts as rendered.
    passes_.Unpremultiply(output_.Texture(), outputTexture, width_, height_);
    return true;
}

// The instance is deinstantiated under the call lock before the framebuffers it drew into are
// released. Resetting the size and frameFailing_ lets a later Configure start over and a new run
// of refusals be reported.
void FfglSession::Stop() {
    host::ScopedFfglGlState glState;
    if (instance_) {
        PluginCallLog log(element_);
        auto lock = loaded_->CallLock();
        instance_->Deinstantiate();
        instance_.reset();
        GST_INFO_OBJECT(element_, "released the instance");
    }
    output_.Release();
    for (host::HostFramebuffer& input : inputs_) input.Release();
    inputs_.clear();
    passes_.Release();
    width_ = 0;
    height_ = 0;
    frameFailing_ = false;
}

}  // namespace zelto::gst
