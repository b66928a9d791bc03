// Formula macros read by muparser: the formula is compiled once, with `i`,
// `x` and each parameter pk it names (found by muparser's variable factory)
// bound by pointer to slots of its own record, so that an evaluation writes
// the slots and runs muparser's bytecode, parsing nothing.  Names are case-sensitive: `i`, `x`, `p1`, ...
// besides muparser's own functions and constants (exp, sin, ...).  The
// constants `_pi`, `pi` and `_e` are the doubles nearest to pi and e: some
// builds of muparser define `_pi` with 13 digits only (sin(_pi) 7.9e-13).
//
// muparser is loaded when the first formula is read (dlopen), and reached
// only through its C interface: a process that reads no formula never loads
// it (nor the C++ run time and OpenMP library it links), and no C++ object or
// exception crosses between muparser's C++ run time and the host's, which
// the command line links statically.
#include "macros.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <numbers>
#include <stdexcept>

#if defined(ZANTIQ_HOST_MUPARSER)
#include <dlfcn.h>
#include <muParserDLL.h>
// The error codes only (mu::EErrorCodes); nothing of muparser's C++ classes.
#include <muParserDef.h>
#endif

namespace zantiq::host {

#if defined(ZANTIQ_HOST_MUPARSER)

namespace {

// The most parameters a formula names: a one-row array of the host's older
// versions holds 256 cells.
constexpr std::size_t kMaxFormulaParameters = 256;

// The longest formula read, in characters (the host's own limit for a
// formula).  It also keeps muparser's refusals short enough for its C
// interface, which copies each message and token into a buffer of 2048
// characters of its own without checking their length: a message is its
// text (under 100 characters), the token (part of the formula) and a
// position.
constexpr std::size_t kMaxFormulaLength = 1024;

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

// The entries of muparser's C interface the host calls, found once.
struct MuParser {
    decltype(&mupCreate) create = nullptr;
    decltype(&mupRelease) release = nullptr;
    decltype(&mupSetExpr) setExpr = nullptr;
    decltype(&mupSetVarFactory) setVarFactory = nullptr;
    decltype(&mupEval) eval = nullptr;
    decltype(&mupEvalMulti) evalMulti = nullptr;
    decltype(&mupDefineConst) defineConst = nullptr;
    decltype(&mupDefineVar) defineVar = nullptr;
    decltype(&mupRemoveVar) removeVar = nullptr;
    decltype(&mupError) error = nullptr;
    decltype(&mupGetErrorMsg) errorMessage = nullptr;
    decltype(&mupGetErrorCode) errorCode = nullptr;
    decltype(&mupGetErrorPos) errorPosition = nullptr;
    decltype(&mupGetErrorToken) errorToken = nullptr;
    std::string problem;  // why muparser could not be had, else empty
};

// muparser, loaded on the first call and kept for the process's life (it
// is never closed: its C++ run time stays with it).
const MuParser& Library()
{
    static const MuParser library = [] {
        MuParser found;
        void* handle = dlopen(ZANTIQ_MUPARSER_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            const char* reason = dlerror();
            found.problem = std::string("cannot load ") + ZANTIQ_MUPARSER_LIBRARY + ": " + (reason ? reason : "unknown error");
            return found;
        }
        bool complete = true;
        auto bind = [&](auto& entry, const char* name) {
            entry = reinterpret_cast<std::remove_reference_t<decltype(entry)>>(dlsym(handle, name));
            if (entry == nullptr && complete) {
                complete = false;
                found.problem = std::string(ZANTIQ_MUPARSER_LIBRARY) + " has no entry " + name;
            }
        };
        bind(found.create, "mupCreate");
        bind(found.release, "mupRelease");
        bind(found.setExpr, "mupSetExpr");
        bind(found.setVarFactory, "mupSetVarFactory");
        bind(found.eval, "mupEval");
        bind(found.evalMulti, "mupEvalMulti");
        bind(found.defineConst, "mupDefineConst");
        bind(found.defineVar, "mupDefineVar");
        bind(found.removeVar, "mupRemoveVar");
        bind(found.error, "mupError");
        bind(found.errorMessage, "mupGetErrorMsg");
        bind(found.errorCode, "mupGetErrorCode");
        bind(found.errorPosition, "mupGetErrorPos");
        bind(found.errorToken, "mupGetErrorToken");
        return found;
    }();
    return library;
}

// What muparser said of its last failure, copied out of the parser.
struct ParserRefusal {
    std::string message;
    std::string token;
    int code = 0;
    int position = -1;
};

}  // namespace

// muparser asks the formula's variable factory for each name the formula
// uses that is not defined yet, the first time it reads it: a parameter
// name is bound to its slot; any other is noted as refused and bound to a
// slot no evaluation reads (the factory may not throw through muparser's
// frames), and the formula is then refused where muparser stops at it.
class CompiledFormula {
public:
    explicit CompiledFormula(const MuParser& library)
        : library_(library), parser(library.create(muBASETYPE_FLOAT)), parameters_(kMaxFormulaParameters, 0.0)
    {
    }
    ~CompiledFormula()
    {
        if (parser != nullptr)
            library_.release(parser);
    }
    CompiledFormula(const CompiledFormula&) = delete;
    CompiledFormula& operator=(const CompiledFormula&) = delete;

    const MuParser& library_;
    muParserHandle_t parser;
    double index = 0.0;
    double x = 0.0;
    double* Slot(std::size_t k) { return &parameters_[k - 1]; }
    // The highest k of the parameters bound: p1..pk are the formula's.
    std::size_t ParameterCount() const { return highest_; }
    // The names the factory refused, in the order muparser asked for them.
    const std::vector<std::string>& RefusedNames() const { return refused_; }

    // Whether muparser's last call failed; its reason into `refusal`.
    bool Failed(ParserRefusal& refusal) const
    {
        if (!library_.error(parser))
            return false;
        // Each text is copied before the next call: muparser may answer
        // them in one buffer of its own.
        const char* message = library_.errorMessage(parser);
        refusal.message = message ? message : "";
        const char* token = library_.errorToken(parser);
        refusal.token = token ? token : "";
        refusal.code = library_.errorCode(parser);
        refusal.position = library_.errorPosition(parser);
        return true;
    }

    static double* BindName(const char* name, void* formula) noexcept
    {
        auto& self = *static_cast<CompiledFormula*>(formula);
        std::size_t k = ParameterNumber(name);
        if (k == 0) {
            try {
                self.refused_.emplace_back(name);
            } catch (...) {
                self.refusedUnnoted_ = true;
            }
            return &self.unread_;
        }
        self.highest_ = std::max(self.highest_, k);
        return self.Slot(k);
    }
    bool RefusedUnnoted() const { return refusedUnnoted_; }

private:
    std::vector<double> parameters_;  // a slot for every pk, never resized once bound
    std::size_t highest_ = 0;
    std::vector<std::string> refused_;
    bool refusedUnnoted_ = false;
    double unread_ = 0.0;  // the slot of a refused name
};

namespace {

// The refusal as the user reads it: muparser's message, and a caret under
// the place it names.
std::invalid_argument Refusal(std::string_view macroName, std::string_view formula, const ParserRefusal& refusal)
{
    std::string message = std::string(macroName) + ": muparser refuses the formula: " + refusal.message;
    int position = refusal.position;
    if (position >= 0) {
        std::size_t caret = std::min(static_cast<std::size_t>(position), formula.size());
        message += "\n  " + std::string(formula) + "\n  " + std::string(caret, ' ') + "^";
    }
    return std::invalid_argument(message);
}

// Whether `refusal` is about a name no variable may take: one the factory
// refused, or one where muparser takes no variable at all (it tells such a
// name before it asks the factory).
bool RefusesUnknownName(const CompiledFormula& compiled, const ParserRefusal& refusal)
{
    if (!compiled.RefusedNames().empty() || compiled.RefusedUnnoted())
        return true;
    const std::string& name = refusal.token;
    return refusal.code == mu::ecUNEXPECTED_VAR && name != "i" && name != "x" && ParameterNumber(name) == 0;
}

// Reads `formula` into `compiled`'s parser and evaluates it once, which
// compiles it to bytecode; the number of its results into `results`.
bool ReadFormula(CompiledFormula& compiled, const std::string& formula, int& results, ParserRefusal& refusal)
{
    const MuParser& library = compiled.library_;
    library.setExpr(compiled.parser, formula.c_str());
    if (compiled.Failed(refusal))
        return false;
    library.evalMulti(compiled.parser, &results);
    return !compiled.Failed(refusal);
}

}  // namespace

bool FormulaMacrosAvailable()
{
    return Library().problem.empty();
}

std::shared_ptr<CompiledFormula> CompileFormula(std::string_view macroName, std::string_view formula)
{
    const MuParser& library = Library();
    if (!library.problem.empty())
        throw std::runtime_error(std::string(macroName) + ": this host reads no formula macros here (" +
                                 library.problem + ")");
    if (formula.size() > kMaxFormulaLength)
        throw std::invalid_argument(std::string(macroName) + ": the formula has " + std::to_string(formula.size()) +
                                    " characters, more than the " + std::to_string(kMaxFormulaLength) +
                                    " a formula may have");
    auto compiled = std::make_shared<CompiledFormula>(library);
    if (compiled->parser == nullptr)
        throw std::runtime_error(std::string(macroName) + ": muparser could not make a parser");
    muParserHandle_t parser = compiled->parser;
    const std::string text(formula);
    ParserRefusal refusal;
    library.defineConst(parser, "_pi", std::numbers::pi);
    library.defineConst(parser, "pi", std::numbers::pi);
    library.defineConst(parser, "_e", std::numbers::e);
    library.defineVar(parser, "i", &compiled->index);
    library.defineVar(parser, "x", &compiled->x);
    if (compiled->Failed(refusal))
        throw Refusal(macroName, formula, refusal);
    library.setVarFactory(parser, &CompiledFormula::BindName, compiled.get());
    int results = 0;
    bool read = ReadFormula(*compiled, text, results, refusal);
    if (RefusesUnknownName(*compiled, refusal)) {
        // A name that is no variable is refused as muparser refuses a name
        // it does not know, where it stands: the formula read again without
        // the factory and without the names it refused, the parameters bound
        // so far staying bound, stops there.
        for (const std::string& name : compiled->RefusedNames())
            library.removeVar(parser, name.c_str());
        library.setVarFactory(parser, nullptr, nullptr);
        ParserRefusal unknown;
        if (!ReadFormula(*compiled, text, results, unknown))
            throw Refusal(macroName, formula, unknown);
        if (read) {
            refusal.message = "Unexpected token \"" +
                              (compiled->RefusedNames().empty() ? std::string() : compiled->RefusedNames().front()) +
                              "\" found.";
            refusal.position = -1;
        }
        throw Refusal(macroName, formula, refusal);
    }
    if (!read)
        throw Refusal(macroName, formula, refusal);
    if (results != 1)
        throw std::invalid_argument(std::string(macroName) + ": the formula \"" + text + "\" gives " +
                                    std::to_string(results) + " results, a macro answers one");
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
    // mupEval answers 0 when muparser fails, so only a 0 needs the question
    // (which also clears the failure for the next evaluation).
    double value = formula.library_.eval(formula.parser);
    if (value == 0 && formula.library_.error(formula.parser))
        return std::nan("");
    return value;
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
