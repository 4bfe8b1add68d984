// The parameter table every plugin object carries: the ordered parameter list that answers
// the host's parameter queries, and the input counts.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "sdk/params.h"

class CFFGLPluginManager {
public:
    virtual ~CFFGLPluginManager() = default;

    unsigned GetNumParams() const { return static_cast<unsigned>(params_.size()); }
    // Null for an index outside the table.
    ffglqs::Param* ParamAt(unsigned index) const;
    // The first parameter of that name in list order, or null.
    ffglqs::Param* FindParam(std::string_view name) const;
    const std::vector<std::shared_ptr<ffglqs::Param>>& Params() const { return params_; }

    unsigned GetMinInputs() const { return minInputs_; }
    unsigned GetMaxInputs() const { return maxInputs_; }

protected:
    void AddParam(std::shared_ptr<ffglqs::Param> param);
    void SetParamDisplayName(unsigned index, std::string displayName);
    void SetMinInputs(unsigned count) { minInputs_ = count; }
    void SetMaxInputs(unsigned count) { maxInputs_ = count; }

private:
    std::vector<std::shared_ptr<ffglqs::Param>> params_;
    unsigned minInputs_ = 0;
    unsigned maxInputs_ = 0;
};
