#include "isf/pass_size.h"

#include <algorithm>
#include <cmath>

#include <muParser.h>

namespace zelto::isf {
namespace {

constexpr int kMaxTargetSide = 16384;

double Round(double value) { return std::round(value); }
double Trunc(double value) { return std::trunc(value); }
double Floor(double value) { return std::floor(value); }
double Ceil(double value) { return std::ceil(value); }
double Pow(double base, double exponent) { return std::pow(base, exponent); }
double Mod(double value, double divisor) { return std::fmod(value, divisor); }

bool DefinesVariable(InputType type) {
    return type == InputType::Float || type == InputType::Long || type == InputType::Bool ||
           type == InputType::Event;
}

}  // namespace

struct PassSizer::Compiled {
    // The parsers point at these; they live as long as the parsers and never move.
    double width = 0.0;
    double height = 0.0;
    std::vector<double> inputs;
    struct Expressions {
        std::unique_ptr<mu::Parser> width;   // null: the render width
        std::unique_ptr<mu::Parser> height;  // null: the render height
    };
    std::vector<Expressions> passes;
    bool dependsOnInputs = false;

    std::unique_ptr<mu::Parser> Make(const Document& document, const std::string& expression,
                                     const char* key, std::size_t passIndex, Error& error) {
        if (expression.empty()) return nullptr;
        auto parser = std::make_unique<mu::Parser>();
        try {
            parser->DefineNameChars("0123456789_abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ$");
            parser->DefineVar("$WIDTH", &width);
            parser->DefineVar("$HEIGHT", &height);
            for (std::size_t i = 0; i < document.inputs.size(); ++i) {
                if (!DefinesVariable(document.inputs[i].type)) continue;
                // An input named like one of muparser's functions ("sign", "exp") cannot be a
                // variable; an expression that uses it is refused as unknown below.
                try {
                    parser->DefineVar(document.inputs[i].name, &inputs[i]);
                } catch (const mu::Parser::exception_type&) {
                }
                // ISF writes an input in an expression as "$name", like $WIDTH.
                parser->DefineVar("$" + document.inputs[i].name, &inputs[i]);
            }
            parser->DefineFun("floor", Floor);
            parser->DefineFun("ceil", Ceil);
            parser->DefineFun("round", Round);
            parser->DefineFun("trunc", Trunc);
            parser->DefineFun("pow", Pow);
            parser->DefineFun("mod", Mod);
            parser->SetExpr(expression);
            width = 640.0;
            height = 480.0;
            parser->Eval();  // parses now, so a fault is found here and not in a frame
            for (const auto& used : parser->GetUsedVar()) {
                if (used.first != "$WIDTH" && used.first != "$HEIGHT") dependsOnInputs = true;
            }
        } catch (const mu::Parser::exception_type& fault) {
            error.message = "pass " + std::to_string(passIndex + 1) + " " + key + " \"" + expression +
                            "\" cannot be evaluated: " + fault.GetMsg();
            return nullptr;
        }
        return parser;
    }
};

PassSizer::PassSizer() = default;
PassSizer::~PassSizer() = default;
PassSizer::PassSizer(PassSizer&&) noexcept = default;
PassSizer& PassSizer::operator=(PassSizer&&) noexcept = default;

bool PassSizer::Compile(const Document& document, Error& error) {
    error = Error{document.fileName, 0, {}};
    auto compiled = std::make_unique<Compiled>();
    compiled->inputs.assign(document.inputs.size(), 0.0);
    for (std::size_t i = 0; i < document.passes.size(); ++i) {
        const Pass& pass = document.passes[i];
        Compiled::Expressions expressions;
        expressions.width = compiled->Make(document, pass.widthExpression, "WIDTH", i, error);
        if (!error.message.empty()) return false;
        expressions.height = compiled->Make(document, pass.heightExpression, "HEIGHT", i, error);
        if (!error.message.empty()) return false;
        compiled->passes.push_back(std::move(expressions));
    }
    compiled_ = std::move(compiled);
    return true;
}

PassSize PassSizer::Evaluate(int passIndex, int renderWidth, int renderHeight,
                             const std::vector<double>& inputValues) const {
    PassSize size{std::clamp(renderWidth, 1, kMaxTargetSide), std::clamp(renderHeight, 1, kMaxTargetSide)};
    if (!compiled_ || passIndex < 0 || static_cast<std::size_t>(passIndex) >= compiled_->passes.size()) {
        return size;
    }
    Compiled& compiled = *compiled_;
    compiled.width = renderWidth;
    compiled.height = renderHeight;
    const std::size_t count = std::min(inputValues.size(), compiled.inputs.size());
    std::copy(inputValues.begin(), inputValues.begin() + static_cast<std::ptrdiff_t>(count), compiled.inputs.begin());
    auto evaluate = [](mu::Parser* parser, int fallback) {
        if (parser == nullptr) return fallback;
        double value = 0.0;
        try {
            value = parser->Eval();
        } catch (const mu::Parser::exception_type&) {
            return fallback;
        }
        if (!std::isfinite(value)) return fallback;
        return static_cast<int>(std::clamp(std::floor(value), 1.0, static_cast<double>(kMaxTargetSide)));
    };
    const auto& expressions = compiled.passes[static_cast<std::size_t>(passIndex)];
    size.width = evaluate(expressions.width.get(), size.width);
    size.height = evaluate(expressions.height.get(), size.height);
    return size;
}

bool PassSizer::DependsOnInputs() const { return compiled_ && compiled_->dependsOnInputs; }

}  // namespace zelto::isf
