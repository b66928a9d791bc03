// Formula macros read by muparser: the formula is compiled once, with `i`,
// `x` and each parameter pk it names bound by pointer to slots of its own
// record, so that an evaluation writes the slots and runs muparser's
// bytecode, parsing nothing.  Names are case-sensitive: `i`, `x`, `p1`, ...
// besides muparser's own functions and constants (exp, sin, ...).  The
// constants `_pi`, `pi` and `_e` are the doubles nearest to pi and e: some
// builds of muparser define `_pi` with 13 digits only (sin(_pi) 7.9e-13).
#include "macros.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <numbers>
#include <stdexcept>

#if defined(ZANTIQ_HOST_MUPARSER)
#include <muParser.h>
#endif

namespace zantiq::host {

#if defined(ZANTIQ_HOST_MUPARSER)

namespace {

// The most parameters a formula names: a one-row array of the host's older
// versions holds 256 cells.
constexpr std::size_t kMaxFormulaParameters = 256;

// The highest k of the identifiers pk in `formula` (k from 1, without a
// leading zero, up to kMaxFormulaParameters): the parameters to bind.  A
// name beyond that stays unbound, and muparser reports it where it stands.
std::size_t HighestParameter(std::string_view formula)
{
    std::size_t highest = 0;
    std::size_t at = 0;
    while (at < formula.size()) {
        unsigned char c = static_cast<unsigned char>(formula[at]);
        if (!std::isalnum(c) && c != '_') {
            ++at;
            continue;
        }
        std::size_t end = at;
        while (end < formula.size() &&
               (std::isalnum(static_cast<unsigned char>(formula[end])) || formula[end] == '_'))
            ++end;
        std::string_view word = formula.substr(at, end - at);
        if (word.size() >= 2 && word.size() <= 4 && word[0] == 'p' && word[1] != '0') {
            std::size_t k = 0;
            bool digits = true;
            for (char digit : word.substr(1)) {
                digits = digits && std::isdigit(static_cast<unsigned char>(digit));
                k = k * 10 + static_cast<std::size_t>(digit - '0');
            }
            if (digits && k <= kMaxFormulaParameters && k > highest)
                highest = k;
        }
        at = end;
    }
    return highest;
}

}  // namespace

class CompiledFormula {
public:
    explicit CompiledFormula(std::size_t parameters) : parameters_(parameters, 0.0) {}
    CompiledFormula(const CompiledFormula&) = delete;
    CompiledFormula& operator=(const CompiledFormula&) = delete;

    mu::Parser parser;
    double index = 0.0;
    double x = 0.0;
    std::vector<double>& Parameters() { return parameters_; }
    std::size_t ParameterCount() const { return parameters_.size(); }

private:
    std::vector<double> parameters_;  // never resized once bound
};

bool FormulaMacrosAvailable()
{
    return true;
}

std::shared_ptr<CompiledFormula> CompileFormula(std::string_view macroName, std::string_view formula)
{
    auto compiled = std::make_shared<CompiledFormula>(HighestParameter(formula));
    mu::Parser& parser = compiled->parser;
    try {
        parser.DefineConst("_pi", std::numbers::pi);
        parser.DefineConst("pi", std::numbers::pi);
        parser.DefineConst("_e", std::numbers::e);
        parser.DefineVar("i", &compiled->index);
        parser.DefineVar("x", &compiled->x);
        std::vector<double>& parameters = compiled->Parameters();
        for (std::size_t k = 1; k <= parameters.size(); ++k)
            parser.DefineVar("p" + std::to_string(k), &parameters[k - 1]);
        parser.SetExpr(std::string(formula));
        // The first evaluation compiles the formula to bytecode.
        parser.Eval();
    } catch (const mu::Parser::exception_type& refusal) {
        std::string message = std::string(macroName) + ": muparser refuses the formula: " + refusal.GetMsg();
        int position = refusal.GetPos();
        if (position >= 0) {
            std::size_t caret = std::min(static_cast<std::size_t>(position), formula.size());
            message += "\n  " + std::string(formula) + "\n  " + std::string(caret, ' ') + "^";
        }
        throw std::invalid_argument(message);
    }
    if (parser.GetNumResults() != 1)
        throw std::invalid_argument(std::string(macroName) + ": the formula \"" + std::string(formula) + "\" gives " +
                                    std::to_string(parser.GetNumResults()) + " results, a macro answers one");
    return compiled;
}

std::size_t ParametersUsed(const CompiledFormula& formula)
{
    return formula.ParameterCount();
}

double* ParameterSlot(CompiledFormula& formula, std::size_t k)
{
    return &formula.Parameters()[k - 1];
}

double EvaluateFormula(CompiledFormula& formula, double index, double x)
{
    formula.index = index;
    formula.x = x;
    try {
        return formula.parser.Eval();
    } catch (const mu::Parser::exception_type&) {
        return std::nan("");
    }
}

#else  // a build without muparser

class CompiledFormula {};

bool FormulaMacrosAvailable()
{
    return false;
}

std::shared_ptr<CompiledFormula> CompileFormula(std::string_view macroName, std::string_view)
{
    throw std::runtime_error(std::string(macroName) + ": this build of the host reads no formula macros "
                                                      "(it was built without muparser)");
}

std::size_t ParametersUsed(const CompiledFormula&)
{
    return 0;
}

double* ParameterSlot(CompiledFormula&, std::size_t)
{
    return nullptr;
}

double EvaluateFormula(CompiledFormula&, double, double)
{
    return std::nan("");
}

#endif

}  // namespace zantiq::host
