// Host requests as the validator's messages name them: the function code and what its input
// says — the parameter by index and name and the value set, the size, the instance's frame
// number and host time, the inputs given — and each instance by the order it was made in:
//
//   code 8 (set parameter), parameter 2 'Mode' = NaN, instance #1
//   code 17 (process frame), frame 3 of instance #1 at host time 0.05 s, 1 input: 160x90 (texture 7),
//       viewport 160x90 at (0, 0)
//
// Records are read only before the plugin sees them, and only as the validator built them.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "sdk/ffgl_abi.h"
#include "tools/ffgl_validate/plugin_facts.h"

namespace ffgl_validate {

class CallDescriber {
public:
    // The parameter table, for names and for telling text values from numbers; none at first.
    void SetParameters(const std::vector<ParameterFacts>* parameters) { parameters_ = parameters; }
    void Instantiated(void* handle);  // numbered #1, #2, ... in the order they were made
    void Released(void* handle);
    void Restart();  // numbering from #1 again, as each test starts

    // The text of a request about to be made; counts the instance's frames and keeps its host time.
    std::string Describe(std::uint32_t code, ffgl::Value input, void* instance);

private:
    struct InstanceState {
        int ordinal = 0;
        bool released = false;
        int frames = 0;
        std::optional<double> hostTime;
    };

    std::string InstanceText(void* instance) const;
    std::string ParameterText(std::uint64_t index) const;
    std::string ValueText(std::uint64_t index, ffgl::Value value) const;
    std::string InputText(std::uint32_t code, ffgl::Value input) const;  // all but the frame

    const std::vector<ParameterFacts>* parameters_ = nullptr;
    std::map<void*, InstanceState> instances_;
    int made_ = 0;
};

}  // namespace ffgl_validate
