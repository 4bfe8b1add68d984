// Parameters as the SDK layer holds them: a ranged float, an option list and an FFT buffer.
// Each ranged or option parameter is a "uniform float" of its own name in every program built
// from a composed text, unless its effect carries the value to its shaders itself; a buffer is
// a texture its effect binds.
#pragma once

#include <cstdint>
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

    // What the host's usage request answers: standard, or FFT for a buffer of FFT bins.
    virtual ffgl::ParameterUsage Usage() const { return ffgl::kUsageStandard; }
    // Whether the parameter carries a float value (set by the host).
    bool HasFloatValue() const { return type_ != ffgl::kTypeBuffer && type_ != ffgl::kTypeText && type_ != ffgl::kTypeFile; }
    // Whether the SDK declares and sends it as "uniform float <name>"; an effect that gives its
    // shaders the value in a form of its own (another name or type) turns this off.
    bool IsShaderUniform() const { return shaderUniform_ && HasFloatValue(); }
    void SetShaderUniform(bool shaderUniform) { shaderUniform_ = shaderUniform; }

    struct Element {
        std::string name;
        float value;
    };
    virtual const std::vector<Element>& Elements() const;
    // The element requests (count, name, value), over Elements() unless a kind has unnamed ones.
    virtual unsigned ElementCount() const { return static_cast<unsigned>(Elements().size()); }
    // Null for a bad index or an element without a name.
    virtual const char* ElementName(unsigned element) const;
    // False for a bad index.
    virtual bool ElementValue(unsigned element, float& value) const;
    // Sets the value of an option label or a buffer element (the host's set-element request);
    // false for a bad index or a value that is not finite.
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
    bool shaderUniform_ = true;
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

// A buffer of FFT bins (usage FFT) the host fills one bin at a time through the set-element
// request; its elements are the bins, without names, all 0 at first. It has no float value:
// setting one is refused.
class ParamBuffer : public Param {
public:
    static std::shared_ptr<ParamBuffer> Create(std::string name, unsigned binCount);

    bool SetValue(float value) override;
    ffgl::ParameterUsage Usage() const override { return ffgl::kUsageFFT; }
    unsigned ElementCount() const override { return static_cast<unsigned>(bins_.size()); }
    const char* ElementName(unsigned element) const override;
    bool ElementValue(unsigned element, float& value) const override;
    bool SetElementValue(unsigned element, float value) override;
    std::string DisplayText() const override;

    const std::vector<float>& Bins() const { return bins_; }
    // Grows whenever a bin changes, so a reader copies the bins only when they changed.
    std::uint64_t Revision() const { return revision_; }

protected:
    ParamBuffer(std::string name, unsigned binCount);

private:
    std::vector<float> bins_;
    std::uint64_t revision_ = 0;
};

}  // namespace ffglqs
