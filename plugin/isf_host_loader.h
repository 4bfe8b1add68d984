// The ISF host plugin's shader, made in the steps the host's requests need. Loading the module
// does none of them: Windows runs static initialisation under its loader lock, and hosts load
// every plugin of their folder at start. Each step runs once, on the first request that needs it:
//   described   the payload read and the shader's header parsed: the plugin's name, ID, type
//               and description (the host's first request, plugin info)
//   translated  the GLSL translated: the parameter prototype is an effect, and an effect
//               composes its main program from the translated text when it is made
//   ready       the IMPORTED images decoded and the pass sizes compiled (instantiation)
// A step that fails keeps its reason, and every later one fails with it. The reason goes to the
// host's log once, when an effect is first asked for: hosts give their log function after
// loading a module, and may ask for its information before.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "effects/isf/isf_shader.h"
#include "isf/payload.h"
#include "sdk/plugin.h"

namespace zelto {

// What the host lists: a module without a usable payload still lists as "Zelto ISF Host".
struct IsfPluginIdentity {
    std::string name = "Zelto ISF Host";
    std::string id = "ZISH";
    ffgl::PluginType type = ffgl::kEffect;
    std::string description;  // the header's DESCRIPTION
    std::string about;        // the header's CREDIT
};

class IsfHostLoader {
public:
    // Reads the payload; sets `fileName` to the file it read from, for messages.
    using PayloadReader = std::function<std::optional<isf::Payload>(std::string& fileName, isf::Error& error)>;

    // How often each step ran (at most once each), so tests can tell what a request cost.
    struct StepCounts {
        int described = 0;
        int translated = 0;
        int ready = 0;
    };

    explicit IsfHostLoader(PayloadReader readPayload) : readPayload_(std::move(readPayload)) {}

    const IsfPluginIdentity& Identity();
    // The factories the dispatcher calls: an effect on the translated shader for the parameter
    // prototype, on the shader ready to draw for an instance.
    ffgl::Value CreatePrototype(CFFGLPlugin** out);
    ffgl::Value CreateInstance(CFFGLPlugin** out);

    const StepCounts& Counts() const { return counts_; }

private:
    // Each runs its step once, after the steps before it; false when it or an earlier one failed.
    bool Describe();
    bool Translate();
    bool MakeReady();
    // Runs `step` the first time only, counting it in `runs`, with an exception taken as its
    // failure; answers whether it succeeded.
    bool Once(int& runs, bool& succeeded, const std::function<bool()>& step);
    // Keeps the shader's reason as the failure; answers false.
    bool Fail(const isf::Error& error);
    std::string ModuleName() const;
    // Logs the failure once, answers kFailure.
    ffgl::Value Refuse();

    PayloadReader readPayload_;
    StepCounts counts_;
    IsfPluginIdentity identity_;
    std::string fileName_;  // the module file, named by the reader
    bool describedOk_ = false, translatedOk_ = false, readyOk_ = false;
    std::optional<isf::Payload> payload_;   // kept until the shader is ready to draw
    std::optional<isf::Document> header_;   // between describing and translating
    std::shared_ptr<const IsfShader> translated_;
    std::shared_ptr<const IsfShader> ready_;
    std::string failure_;  // why no effect can be made; empty while none failed
    bool failureLogged_ = false;
};

}  // namespace zelto
