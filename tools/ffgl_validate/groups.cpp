/*
 * Keeps one ordered list of groups, built once on first use as a function-local static. FindGroup
 * looks a group up by exact name, and GroupNames lists the names in that same order.
 */
#include "tools/ffgl_validate/groups.h"

namespace ffgl_validate {

const std::vector<Group>& AllGroups() {
    static const std::vector<Group> groups = {LoadGroup(),       BoundaryGroup(), InstancesGroup(),
                                              RenderingGroup(),  ParametersGroup(), HostTimeGroup(),
                                              ResizeGroup(),     PerformanceGroup()};
    return groups;
}

// Returns a pointer into the static list, which lives as long as the program, or nullptr when no
// name matches.
const Group* FindGroup(const std::string& name) {
    for (const Group& group : AllGroups()) {
        if (name == group.name) return &group;
    }
    return nullptr;
}

std::vector<std::string> GroupNames() {
    std::vector<std::string> names;
    for (const Group& group : AllGroups()) names.emplace_back(group.name);
    return names;
}

}  // namespace ffgl_validate
