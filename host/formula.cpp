// Formula macros read by muparser: the formula is compiled once, with `i`,
// `x` and each parameter pk it names (found by muparser's variable factory)
// bound by pointer to slots of its own record, so that an evaluation writes
// the slots and runs muparser's bytecode, parsing nothing.  Names are case-sensitive: `i`, `x`, `p1`, ...
// besides muparser's own functions and constants (exp, sin, ...).  The
// constants `_pi`, `pi` and `_e` are the doubles nearest to pi and e: some
// builds of muparser define `_pi` with 13 digits only (sin(_pi) 7.9e-13).
#include "macros.h"

#include <algorithm>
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

// k of a parameter's name pk (k from 1, without a leading zero, up to
// kMaxFormulaParameters); 0 for any other name.
std::size_t ParameterNumber(std::string_view name)
{
    if (name.size() < 2 || name.size() > 4 || name[0] != 'p' || name[1] == '0')
        return 0;
    std::size_t k = 0;
    for (char digit : name.substr(1)) {
        if (digit < '0' || digit > '9')
            return 0;
        k = k * 10 + static_cast<std::size_t>(digit - '0');
    }
    return k <= kMaxFormulaParameters ? k : 0;
}

}  // namespace

// muparser asks the formula's variable factory for each name the formula
// uses that is not defined yet, the first time it reads it: a parameter
// name is bound to its slot, any other is refused.
class CompiledFormula {
public:
    CompiledFormula() : parameters_(kMaxFormulaParameters, 0.0) {}
    CompiledFormula(const CompiledFormula&) = delete;
    CompiledFormula& operator=(const CompiledFormula&) = delete;

    mu::Parser parser;
    double index = 0.0;
    double x = 0.0;
    double* Slot(std::size_t k) { return &parameters_[k - 1]; }
    // The highest k of the parameters bound: p1..pk are the formula's.
    std::size_t ParameterCount() const { return highest_; }
    // Whether the factory refused a name.
    bool RefusedName() const { return refused_; }

    static double* BindName(const char* name, void* formula)
    {
        auto& self = *static_cast<CompiledFormula*>(formula);
        std::size_t k = ParameterNumber(name);
        if (k == 0) {
            self.refused_ = true;
            throw mu::ParserError(mu::ecUNASSIGNABLE_TOKEN, -1, name);
        }
        self.highest_ = std::max(self.highest_, k);
        return self.Slot(k);
    }

private:
    std::vector<double> parameters_;  // a slot for every pk, never resized once bound
    std::size_t highest_ = 0;
    bool refused_ = false;
};

namespace {

// The refusal as the user reads it: muparser's message, and a caret under
// the place it names.
std::invalid_argument Refusal(std::string_view macroName, std::string_view formula,
                              const mu::Parser::exception_type& refusal)
{
    std::string message = std::string(macroName) + ": muparser refuses the formula: " + refusal.GetMsg();
    int position = refusal.GetPos();
    if (position >= 0) {
        std::size_t caret = std::min(static_cast<std::size_t>(position), formula.size());
        message += "\n  " + std::string(formula) + "\n  " + std::string(caret, ' ') + "^";
    }
    return std::invalid_argument(message);
}

// Whether `refusal` is about a name no variable may take: one the factory
// refused, or one where muparser takes no variable at all (it tells such a
// name before it asks the factory).
bool RefusesUnknownName(const CompiledFormula& compiled, const mu::Parser::exception_type& refusal)
{
    if (compiled.RefusedName())
        return true;
    const std::string& name = refusal.GetToken();
    return refusal.GetCode() == mu::ecUNEXPECTED_VAR && name != "i" && name != "x" && ParameterNumber(name) == 0;
}

}  // namespace

bool FormulaMacrosAvailable()
{
    return true;
}

std::shared_ptr<CompiledFormula> CompileFormula(std::string_view macroName, std::string_view formula)
{
    auto compiled = std::make_shared<CompiledFormula>();
    mu::Parser& parser = compiled->parser;
    try {
        parser.DefineConst("_pi", std::numbers::pi);
        parser.DefineConst("pi", std::numbers::pi);
        parser.DefineConst("_e", std::numbers::e);
        parser.DefineVar("i", &compiled->index);
        parser.DefineVar("x", &compiled->x);
        parser.SetVarFactory(&CompiledFormula::BindName, compiled.get());
        parser.SetExpr(std::string(formula));
        // The first evaluation compiles the formula to bytecode.
        parser.Eval();
    } catch (const mu::Parser::exception_type& refusal) {
        if (!RefusesUnknownName(*compiled, refusal))
            throw Refusal(macroName, formula, refusal);
        // A name that is no variable is refused as muparser refuses a name
        // it does not know, where it stands: the formula read again without
        // the factory, the names bound so far staying bound, stops there.
        try {
            parser.SetVarFactory(nullptr, nullptr);
            parser.SetExpr(std::string(formula));
            parser.Eval();
        } catch (const mu::Parser::exception_type& unknown) {
            throw Refusal(macroName, formula, unknown);
        }
        throw Refusal(macroName, formula, refusal);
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
    return formula.Slot(k);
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
