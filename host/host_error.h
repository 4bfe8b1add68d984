// The one exception type of the headless host: every failure the host itself cannot work
// around (no GL context, a library that does not load, an unreadable image) throws it with a
// message that says what failed and why. What the plugin answers is never turned into one.
#pragma once

#include <stdexcept>
#include <string>

namespace zelto::host {

class HostError : public std::runtime_error {
public:
    explicit HostError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace zelto::host
