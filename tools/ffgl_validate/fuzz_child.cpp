// The fuzzer's child side: one sequence of host actions on the plugin, audited after every
// action; and the same in the validator's own process for --replay-file.
#include <GL/glew.h>

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <tuple>

#include "host/gl_context.h"
#include "host/gl_state_check.h"
#include "host/host_error.h"
#include "tools/ffgl_validate/child_main.h"
#include "tools/ffgl_validate/child_process.h"
#include "tools/ffgl_validate/event_channel.h"
#include "tools/ffgl_validate/fuzz.h"
#include "tools/ffgl_validate/fuzz_actions.h"
#include "tools/ffgl_validate/texts.h"
#include "tools/ffgl_validate/validation_context.h"

namespace ffgl_validate {
namespace {

using zelto::host::GlObjectCount;
using zelto::host::HostFramebuffer;
using zelto::host::PixelFormat;
using zelto::host::PluginInstance;
using zelto::host::PluginLibrary;

// Exit status of RunSequenceChild when the plugin cannot be loaded or initialised, or the sequence
// file cannot be read; once the sequence has run, the function returns 0 even if it found
// something, because findings travel as events.
constexpr int kSetupFailed = 3;

// Runs actions on the plugin and audits after each: the GL state and errors after every call,
// the pixels of float frames, and at the end (and before a new context) that releasing every
// instance left no GL object behind. Stops at the first finding.
class SequenceExecutor {
public:
    using ActionCallback = std::function<void(int index, const Action& action)>;

    // State checking is switched on and any violations gathered so far are taken and dropped, so
    // action 0 is not blamed for earlier calls. The GL object count taken here is the baseline
    // that the end-of-sequence leak check compares against.
    SequenceExecutor(PluginLibrary& library, ValidationContext& context) : library_(library), context_(context) {
        library_.SetStateChecking(true, true);
        library_.TakeStateViolations();
        baseline_ = CountObjects();
    }

    // onAction before each action, onSkipped after one that did nothing, onEnd before the
    // release of every instance at the end.
    std::optional<Finding> Run(const std::vector<Action>& actions, const ActionCallback& onAction,
                               const ActionCallback& onSkipped, const std::function<void(int)>& onEnd) {
        // index_ is set before onAction and before the action runs, so Found stamps each finding
        // with the action it came from. At the first finding, Run returns without releasing the
        // live instances, so the leak count happens only after a clean run.
        for (std::size_t index = 0; index < actions.size(); ++index) {
            const Action& action = actions[index];
            index_ = static_cast<int>(index);
            onAction(index_, action);
            try {
                if (!Perform(action)) onSkipped(index_, action);
            } catch (const std::exception& error) {
                Found("exception", std::string("the host stopped: ") + error.what(), context_.LastCall());
            }
            if (finding_) return finding_;
        }
        // The end of the sequence counts as action number actions.size(), as Finding describes; a
        // leak found during the final release is reported at that index.
        index_ = static_cast<int>(actions.size());
        onEnd(index_);
        try {
            ReleaseEverything();
        } catch (const std::exception& error) {
            Found("exception", std::string("the host stopped: ") + error.what(), context_.LastCall());
        }
        return finding_;
    }

private:
    // An instance's current size is kept with it because every frame renders into a target of that
    // size, not the size in the frame action.
    struct Live {
        PluginInstance instance;
        RenderSize size;
    };
    // The host pictures and framebuffer of a frame: input size, input count, target size, float target.
    using StageKey = std::tuple<std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, bool>;

    // Only the first finding is kept; later calls do nothing, so Run reports the earliest problem.
    void Found(const std::string& kind, const std::string& message, const std::string& call) {
        if (!finding_) finding_ = Finding{kind, message, call, index_};
    }

    // The GL state and errors the calls so far handed back.
    void Audit() {
        // Taking the violations clears them. Only the first is shown, with the part before its
        // first ": " cut off; for example, three violations give the first one's text plus " (and
        // 2 more)".
        const std::vector<std::string> violations = library_.TakeStateViolations();
        if (violations.empty()) return;
        std::string text = violations.front();
        const std::size_t colon = text.find(": ");
        if (colon != std::string::npos) text = text.substr(colon + 2);
        if (violations.size() > 1) text += " (and " + std::to_string(violations.size() - 1) + " more)";
        Found("state", "GL state handed back: " + text, context_.LastCall());
        // The GL state is put back to defaults so the same leftover state is not reported again by
        // the next action's audit.
        zelto::host::ResetGlStateToDefaults();
    }

    // Pointers into a std::map stay valid while other entries are added, so a Live* held across an
    // action is only invalidated by erasing that same entry.
    Live* Find(int instance) {
        const auto found = live_.find(instance);
        return found == live_.end() ? nullptr : &found->second;
    }

    // Stages are cached by input size, input count, target size and target format. Two inputs of
    // 64x36 into a 128x72 float target make one stage, and every later frame with the same key
    // reuses it, so repeated frames do not create new host objects.
    Stage& StageFor(const Action& frame, RenderSize target) {
        const StageKey key{frame.size.width, frame.size.height, frame.inputs, target.width, target.height, frame.floatTarget};
        auto found = stages_.find(key);
        if (found == stages_.end()) {
            Stage stage = Stage::CreateInputs(frame.size, frame.inputs);
            stage.target = HostFramebuffer::Create(target.width, target.height,
                                                   frame.floatTarget ? PixelFormat::kRgba32F : PixelFormat::kRgba8);
            found = stages_.emplace(key, std::move(stage)).first;
        }
        return found->second;
    }

    // The handle is read before Deinstantiate so the call log can be told which instance went
    // away. The map entry is erased last because `live` refers to it.
    void Release(int number, Live& live) {
        void* handle = live.instance.Handle();
        live.instance.Deinstantiate();
        context_.Calls().Released(handle);
        Audit();
        live_.erase(number);
    }

    // Every instance released, the host's own pictures deleted, and the GL objects counted
    // against the context's count before the sequence.
    void ReleaseEverything() {
        while (!live_.empty() && !finding_) Release(live_.begin()->first, live_.begin()->second);
        // The host's own stages are released even after a finding, but the leak check below is
        // skipped then, since a failed release may have left objects behind.
        for (auto& entry : stages_) entry.second.Release();
        stages_.clear();
        if (finding_) return;
        // Counts are compared with the baseline of the current context, so only growth during the
        // sequence (or since the last new context) counts as a leak.
        const std::string growth = GrowthText(baseline_, CountObjects());
        if (!growth.empty()) {
            Found("leak", "GL objects left behind once every instance was released: " + growth,
                  CodeText(ffgl::kDeinstantiateGL));
        }
    }

    void Probe(const Action& action) {
        // The parameter count is the first index past the parameter table.
        const auto past = static_cast<std::uint32_t>(context_.Facts().parameters.size());
        Live* live = action.nullHandle ? nullptr : Find(action.instance);
        void* handle = live != nullptr ? live->instance.Handle() : nullptr;
        // A null-handle probe names parameter 0. Otherwise the probe names the index past the
        // table, using the live instance's handle.
        const std::uint32_t index = action.nullHandle ? 0 : past;
        ffgl::SetParameterRecord set{index, ffgl::FromFloat(0.5f)};
        ffgl::ProcessFrame frame{0, nullptr, 0};
        ffgl::Viewport viewport{0, 0, 64, 36};
        switch (action.code) {
            // Set, process and resize take a pointer to a record: a set of that index to 0.5, a
            // frame with zero inputs and no input array, and a 64x36 viewport. Process and resize
            // are always sent with a null handle. Any other code gets the index itself as its
            // input value.
            case ffgl::kSetParameter: library_.Call(action.code, ffgl::FromPointer(&set), handle); break;
            case ffgl::kProcessOpenGL: library_.Call(action.code, ffgl::FromPointer(&frame), nullptr); break;
            case ffgl::kResize: library_.Call(action.code, ffgl::FromPointer(&viewport), nullptr); break;
            default: library_.Call(action.code, index, handle); break;
        }
    }

    // False when the action does nothing: its instance is not alive (or, to reinitialise, one is).
    bool Perform(const Action& action) {
        Live* live = Find(action.instance);
        // Only instantiate, new context, reinitialise and a null-handle probe may run with no live
        // instance under the action's number; every other kind is skipped.
        const bool needsInstance = action.kind != ActionKind::kInstantiate && action.kind != ActionKind::kNewContext &&
                                   action.kind != ActionKind::kReinitialise &&
                                   !(action.kind == ActionKind::kProbe && action.nullHandle);
        if (needsInstance && live == nullptr) return false;
        switch (action.kind) {
            case ActionKind::kInstantiate: {
                if (live != nullptr) return false;
                // If instantiation fails, nothing is recorded but the action still counts as
                // performed. Later actions on that number are then skipped.
                auto instance = PluginInstance::Instantiate(library_, {0, 0, action.size.width, action.size.height});
                if (instance) {
                    context_.Calls().Instantiated(instance->Handle());
                    live_.emplace(action.instance, Live{std::move(*instance), action.size});
                }
                break;
            }
            case ActionKind::kRelease: Release(action.instance, *live); break;
            case ActionKind::kResize:
                live->instance.Resize({0, 0, action.size.width, action.size.height});
                // The new size is recorded so later frames choose a target of this size.
                live->size = action.size;
                break;
            case ActionKind::kSet:
                if (action.text) {
                    live->instance.SetParameterText(action.parameter, *action.text);
                } else {
                    live->instance.SetParameter(action.parameter, static_cast<float>(action.value));
                }
                break;
            case ActionKind::kSetBin:
                live->instance.SetElementValue(action.parameter, action.element, static_cast<float>(action.value));
                break;
            case ActionKind::kTime: live->instance.SetTime(action.value); break;
            case ActionKind::kBeat:
                live->instance.SetBeatInfo(static_cast<float>(action.value), static_cast<float>(action.phase));
                break;
            case ActionKind::kFrame: {
                Stage& stage = StageFor(action, live->size);
                stage.target.Bind();
                live->instance.ProcessFrame(stage.InputArray(), stage.InputCount(), stage.target.Framebuffer());
                Audit();
                // The float output is read only when the frame caused no state finding, so each
                // frame reports at most one problem.
                if (action.floatTarget && !finding_) {
                    if (const auto bad = NonFiniteValues(stage.target.ReadRgbaFloat())) {
                        Found("non-finite", "the output holds " + *bad, context_.LastCall());
                    }
                }
                break;
            }
            case ActionKind::kNewContext:
                // Instances are released and the leak check runs against the old context's
                // baseline before the switch. If that found something, the new context is not
                // made.
                ReleaseEverything();
                if (finding_) return true;
                // The old context stays: under EGL tearing it down would end the shared display.
                static_cast<void>(zelto::host::GlContext::Create().release());
                // A fresh baseline is taken because object counts are per context.
                baseline_ = CountObjects();
                break;
            case ActionKind::kReinitialise:
                // Reinitialising is only done with no instance alive, so the plugin never sees a
                // deinitialise while instances exist.
                if (!live_.empty()) return false;
                library_.Deinitialise();
                library_.Initialise();
                break;
            case ActionKind::kProbe: Probe(action); break;
        }
        // A final audit catches state handed back by any kind of action. After a release or a
        // frame it usually finds nothing, because those audit earlier.
        Audit();
        return true;
    }

    PluginLibrary& library_;
    ValidationContext& context_;
    std::map<int, Live> live_;
    // Stages live for the whole run, apart from clearing at a new context or at the end.
    std::map<StageKey, Stage> stages_;
    GlObjectCount baseline_;
    std::optional<Finding> finding_;
    int index_ = 0;
};

nlohmann::json ParameterNames(const PluginFacts& facts) {
    // Names are listed in table order, so array position i is parameter i.
    nlohmann::json names = nlohmann::json::array();
    for (const ParameterFacts& parameter : facts.parameters) names.push_back(parameter.name);
    return names;
}

}  // namespace

int RunSequenceChild(const Options& options, EventWriter& events) {
    std::string fatal;
    // If loading fails, `fatal` holds the reason.
    std::unique_ptr<PluginLibrary> library = LoadOnContext(options, fatal);
    if (!library) {
        events.Fatal(fatal);
        return kSetupFailed;
    }
    ValidationContext context(options, library.get(), events);
    fatal = InitialisePlugin(*library);
    if (!fatal.empty()) {
        events.Fatal(fatal);
        return kSetupFailed;
    }
    // CPU time is measured from after initialisation, so the "end" event reports only the
    // sequence's cost.
    const double cpuStart = ProcessCpuSeconds();
    const PluginFacts& facts = context.Facts();
    events.Write({{"event", "parameters"}, {"names", ParameterNames(facts)}});
    std::vector<Action> actions;
    // A generated sequence is sent as a "sequence" event, with parameter facts, so the parent can
    // keep it for replay.
    if (options.generateSequence) {
        actions = GenerateSequence(facts, options, options.seed);
        nlohmann::json list = nlohmann::json::array();
        for (const Action& action : actions) list.push_back(ActionJson(action, &facts));
        events.Write({{"event", "sequence"}, {"actions", list}});
    } else {
        const auto read = ReadSequenceFile(options.sequencePath, fatal);
        if (!read) {
            events.Fatal(fatal);
            return kSetupFailed;
        }
        actions = *read;
    }
    SequenceExecutor executor(*library, context);
    const auto finding = executor.Run(
        actions, [&events](int index, const Action&) { events.Write({{"event", "action"}, {"index", index}}); },
        [&events](int index, const Action&) { events.Write({{"event", "skipped"}, {"index", index}}); },
        [&events](int index) { events.Write({{"event", "action"}, {"index", index}}); });
    if (finding) events.Write({{"event", "finding"}, {"finding", FindingJson(*finding)}});
    // Deinitialise comes before the "end" event, so a crash during it still happens within the
    // run.
    library->Deinitialise();
    events.Write({{"event", "end"}, {"cpu_seconds", ProcessCpuSeconds() - cpuStart}});
    library.reset();
    return 0;
}

int ReplaySequenceFile(const Options& options) {
    std::string error;
    const auto actions = ReadSequenceFile(options.replayFile, error);
    if (!actions) {
        std::fprintf(stderr, "ffgl_validate: --replay-file: %s\n", error.c_str());
        // An unreadable replay file gives exit status 2, a setup error or a finding gives 1, and a
        // sequence that found nothing gives 0.
        return 2;
    }
    std::printf("ffgl_validate: replaying the %zu actions of %s in this process: a crash stops a debugger at the fault\n",
                actions->size(), options.replayFile.c_str());
    std::fflush(stdout);
    // Crash reporting is installed before the plugin is loaded or called.
    ReportCrashesWithLastCall();
    std::unique_ptr<PluginLibrary> library = LoadOnContext(options, error);
    EventWriter events("");
    std::optional<ValidationContext> context;
    // The context is built only when the library loaded. Either the load error or the
    // initialisation error then reaches the check below.
    if (library) {
        context.emplace(options, library.get(), events);
        error = InitialisePlugin(*library);
    }
    if (!error.empty()) {
        std::fprintf(stderr, "ffgl_validate: error: %s\n", error.c_str());
        return 1;
    }
    const PluginFacts& facts = context->Facts();
    SequenceExecutor executor(*library, *context);
    const auto finding = executor.Run(
        *actions,
        [&facts](int index, const Action& action) {
            // Actions are printed from 1, and stdout is flushed each time so the last printed line
            // is the action that crashed.
            std::printf("%4d. %s\n", index + 1, ActionText(action, &facts).c_str());
            std::fflush(stdout);
        },
        [](int, const Action& action) {
            // Both branches return printf's int, so the lambda has one return type.
            if (action.kind == ActionKind::kReinitialise) return std::printf("      (did nothing: instances are alive)\n");
            return std::printf("      (did nothing: no instance #%d alive)\n", action.instance);
        },
        [](int) { std::printf("      then every instance released and the GL objects counted\n"); });
    library->Deinitialise();
    if (!finding) {
        std::printf("the sequence found nothing\n");
        return 0;
    }
    std::printf("found (%s): %s [at %s]\n", finding->kind.c_str(), finding->message.c_str(), finding->call.c_str());
    return 1;
}

}  // namespace ffgl_validate
