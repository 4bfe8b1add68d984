// What a host learns about a plugin before it makes an instance: its identity, its inputs and
// its parameter table, read with the requests hosts make at load (0, 34, 13, 10, then 4 and the
// per-parameter queries). Plain data, so that it can be read in one process and used in another.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zelto::host {

class PluginLibrary;

struct OptionElement {
    std::string label;
    float value = 0.0f;  // what the host sends to choose it
};

struct ParameterDescription {
    std::uint32_t index = 0;
    std::string name;
    std::uint32_t type = 0;   // ffgl::ParameterType
    std::uint32_t usage = 0;  // ffgl::ParameterUsage
    float defaultValue = 0.0f;
    std::string defaultText;  // text and file parameters
    float min = 0.0f;         // code 41, or 0..1 when the plugin answers none
    float max = 1.0f;
    std::vector<OptionElement> options;  // option parameters
    std::uint32_t elementCount = 0;      // buffer parameters: how many values (e.g. FFT bins)
    std::string group;                   // code 50; empty for none
};

struct PluginDescription {
    std::string file;
    std::string uniqueId;  // the 4 identifier characters
    std::string name;
    std::uint32_t pluginType = 0;  // ffgl::PluginType
    std::uint32_t apiMajor = 0;
    std::uint32_t apiMinor = 0;
    std::uint32_t versionMajor = 0;
    std::uint32_t versionMinor = 0;
    std::string description;
    std::string about;
    std::uint32_t minimumInputs = 0;
    std::uint32_t maximumInputs = 0;
    bool takesHostTime = false;
    std::vector<ParameterDescription> parameters;
};

// Reads the description the way hosts do at load, ending with code 34 (initialise) made; the
// caller makes code 2 when it is done with the library. Throws HostError naming the request
// when the plugin refuses to say what it is (no info record, a failed initialise, a parameter
// without a name). Answers are bounded: a plugin cannot make the host read without end.
PluginDescription DescribePlugin(PluginLibrary& library);

}  // namespace zelto::host
