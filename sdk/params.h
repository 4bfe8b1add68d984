// Parameters as the SDK layer holds them: a ranged float and an option list. Each one is a
// "uniform float" of its own name in every program built from a composed text.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "sdk/ffgl_abi.h"

namespace ffglqs {

class Param {
public:
    virtual ~Param() = default;

    const std::string& GetName() const { return name_; }
    ffgl::ParameterType GetType() const { return type_; }
    float GetDefault() const { return default_; }
    float GetValue() const { return value_; }
    // Stores a host value. Non-finite values are refused (false) and leave the value as it was.
    virtual bool SetValue(float value);

    const std::string& GetDisplayName() const { return displayName_; }
    void SetDisplayName(std::string displayName) { displayName_ = std::move(displayName); }

    virtual float Min() const { return 0.f; }
    virtual float Max() const { return 1.f; }

    struct Element {
        std::string name;
        float value;
    };
    virtual const std::vector<Element>& Elements() const;
    // Sets the value of an option label (the host's set-element request); false for a bad index.
    virtual bool SetElementValue(unsigned element, float value);

    // The text the host shows for the current value.
    virtual std::string DisplayText() const;

protected:
    Param(std::string name, ffgl::ParameterType type, float defaultValue);

private:
    std::string name_;
    std::string displayName_;
    ffgl::ParameterType type_;
    float default_;
    float value_;
};

class ParamRange : public Param {
public:
    struct Range {
        float min;
        float max;
    };
    static std::shared_ptr<ParamRange> Create(std::string name, float defaultValue, Range range);
    // A ranged parameter the host shows as `type`: boolean, event, red, green, blue, alpha,
    // x or y position (the value stays a float in the range).
    static std::shared_ptr<ParamRange> Create(std::string name, float defaultValue, Range range,
                                              ffgl::ParameterType type);

    float Min() const override { return range_.min; }
    float Max() const override { return range_.max; }

protected:
    ParamRange(std::string name, float defaultValue, Range range,
               ffgl::ParameterType type = ffgl::kTypeStandard);

private:
    Range range_;
};

class ParamOption : public Param {
public:
    // Labels in order; each label's value is its index as a float.
    static std::shared_ptr<ParamOption> Create(std::string name,
                                               const std::vector<std::string>& labels,
                                               int defaultIndex);

    // A value whose integer part is not an index of the list is stored as 0.
    bool SetValue(float value) override;
    float Max() const override;
    const std::vector<Element>& Elements() const override { return elements_; }
    bool SetElementValue(unsigned element, float value) override;
    std::string DisplayText() const override;

protected:
    ParamOption(std::string name, const std::vector<std::string>& labels, int defaultIndex);

private:
    std::vector<Element> elements_;
};

}  // namespace ffglqs
