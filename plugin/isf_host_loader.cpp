#include "plugin/isf_host_loader.h"

#include <exception>

#include "effects/isf/isf_effect.h"
#include "isf/reader.h"
#include "sdk/log.h"

namespace zelto {
namespace {

ffgl::PluginType PluginTypeOf(isf::ShaderKind kind) {
    switch (kind) {
        case isf::ShaderKind::Transition: return ffgl::kMixer;
        case isf::ShaderKind::Generator: return ffgl::kSource;
        case isf::ShaderKind::Filter: break;
    }
    return ffgl::kEffect;
}

}  // namespace

const IsfPluginIdentity& IsfHostLoader::Identity() {
    Describe();
    return identity_;
}

ffgl::Value IsfHostLoader::CreatePrototype(CFFGLPlugin** out) {
    if (!Translate()) return Refuse();
    *out = new IsfEffect(translated_);
    return ffgl::kSuccess;
}

ffgl::Value IsfHostLoader::CreateInstance(CFFGLPlugin** out) {
    if (!MakeReady()) return Refuse();
    *out = new IsfEffect(ready_);
    return ffgl::kSuccess;
}

bool IsfHostLoader::Describe() {
    return Once(counts_.described, describedOk_, [this] {
        isf::Error error;
        payload_ = readPayload_(fileName_, error);
        if (!payload_) {
            error.file = ModuleName();
            failure_ = "Zelto ISF: no usable shader in this plugin: " + error.OneLine() +
                       " (make plugins from shaders with zelto_isf)";
            return false;
        }
        identity_.name = payload_->pluginName;
        identity_.id = payload_->pluginId;
        header_ = isf::ParseDocumentHeader(payload_->bundle, error);
        if (!header_) return Fail(error);
        identity_.type = PluginTypeOf(header_->kind);
        identity_.description = header_->description;
        identity_.about = header_->credit;
        return true;
    });
}

bool IsfHostLoader::Translate() {
    return Describe() && Once(counts_.translated, translatedOk_, [this] {
        isf::Error error;
        translated_ = IsfShader::FromHeader(std::move(*header_), error);
        header_.reset();
        return translated_ != nullptr || Fail(error);
    });
}

bool IsfHostLoader::MakeReady() {
    return Translate() && Once(counts_.ready, readyOk_, [this] {
        isf::Error error;
        ready_ = IsfShader::ReadyToDraw(*translated_, payload_->bundle, error);
        payload_.reset();  // the images are decoded: the bundle is not needed any more
        return ready_ != nullptr || Fail(error);
    });
}

bool IsfHostLoader::Once(int& runs, bool& succeeded, const std::function<bool()>& step) {
    if (runs > 0) return succeeded;
    ++runs;
    // Nothing may unwind into the host; the dispatcher would catch it, but then the step would
    // run again at the next request and its reason would not name the plugin.
    try {
        succeeded = step();
    } catch (const std::exception& exception) {
        failure_ = "Zelto ISF: reading the shader in " + ModuleName() + " failed: " + exception.what();
    } catch (...) {
        failure_ = "Zelto ISF: reading the shader in " + ModuleName() + " failed";
    }
    return succeeded;
}

bool IsfHostLoader::Fail(const isf::Error& error) {
    failure_ = "Zelto ISF: the shader in " + ModuleName() + " cannot run: " + error.OneLine();
    return false;
}

std::string IsfHostLoader::ModuleName() const { return fileName_.empty() ? "ISF host plugin" : fileName_; }

ffgl::Value IsfHostLoader::Refuse() {
    // Once: hosts ask again at every parameter query.
    if (!failureLogged_) ffglex::LogToHost(failure_);
    failureLogged_ = true;
    return ffgl::kFailure;
}

}  // namespace zelto
