// The validation groups and their tests. Each group lives in its own group_<name>.cpp and runs
// in a child process of its own; a test is a function on the child's ValidationContext.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace ffgl_validate {

class ValidationContext;

struct TestCase {
    const char* name;
    void (*run)(ValidationContext& context);
    // A probe of something no host does: in the host profile what it finds, a crash or a
    // hang included, is a warning, and it gets a short timeout.
    bool beyondHosts = false;
    // Runs alone in a fresh child process (what it measures is the first time in a process).
    bool ownProcess = false;
};

struct Group {
    const char* name;
    std::vector<TestCase> tests;
    // False for a group that loads the plugin itself: its child starts without a GL context
    // or the plugin loaded and initialised.
    bool loadsPlugin = true;
};

// The child that only loads the plugin and reads its identity, before any group runs.
constexpr const char* kProbeGroup = "probe";

const std::vector<Group>& AllGroups();  // in running order
const Group* FindGroup(const std::string& name);
std::vector<std::string> GroupNames();

// One per group file.
Group LoadGroup();
// For a library that exports no plugMain: the name it exports it under instead, if it does
// (C++ name mangling, a decoration), read from its file.
std::optional<std::string> DisguisedPlugMain(const std::string& path);
Group BoundaryGroup();
Group InstancesGroup();
Group RenderingGroup();
Group ParametersGroup();
Group HostTimeGroup();
Group ResizeGroup();
Group PerformanceGroup();

}  // namespace ffgl_validate
