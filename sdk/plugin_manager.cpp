/*
 * Looks parameters up in the ordered table and appends to it; an index past the end or an unknown
 * name gives null.
 */
#include "sdk/plugin_manager.h"

ffglqs::Param* CFFGLPluginManager::ParamAt(unsigned index) const {
    return index < params_.size() ? params_[index].get() : nullptr;
}

ffglqs::Param* CFFGLPluginManager::FindParam(std::string_view name) const {
    // Stops at the first match, so a duplicate name later in the list is never found.
    for (const auto& param : params_)
        if (param->GetName() == name) return param.get();
    return nullptr;
}

void CFFGLPluginManager::AddParam(std::shared_ptr<ffglqs::Param> param) {
    params_.push_back(std::move(param));
}

void CFFGLPluginManager::SetParamDisplayName(unsigned index, std::string displayName) {
    if (ffglqs::Param* param = ParamAt(index)) param->SetDisplayName(std::move(displayName));
}
