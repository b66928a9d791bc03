// Function macros of a macro sheet: a formula in the point's index `i`, `x`
// and the parameters p1..pN, read once by muparser (formula.cpp), or a C++
// function.  Each macro sits in its own cell of column A of its sheet, the
// cell that xlfEvaluate answers for its name and that xlUDF calls.
#pragma once

#include "value.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zantiq::host {

// A model macro written in C++: the point's index, the parameter values (one
// row) and x; its answer goes back to the caller of xlUDF as it is, numbers
// that are not finite as #NUM!.  It may call the host, and through it the
// add-in, again.
using MacroFunction = std::function<Value(double index, const std::vector<double>& parameters, double x)>;

// A formula as muparser compiled it, with `i`, `x` and p1..pN bound to slots
// of its own, so that an evaluation parses nothing.
class CompiledFormula;

// Reads `formula` for the macro `macroName`: std::invalid_argument, whose
// message names the macro, muparser's reason and the position (the formula
// with a caret under it), for a formula muparser refuses or one that gives
// several results; std::runtime_error when this build has no muparser.
std::shared_ptr<CompiledFormula> CompileFormula(std::string_view macroName, std::string_view formula);
// Whether this build of the host reads formula macros (it links muparser).
bool FormulaMacrosAvailable();
// The highest k of the parameters pk the formula uses (0 for none).
std::size_t ParametersUsed(const CompiledFormula& formula);
// The slot the evaluation reads pk from, for k = 1..ParametersUsed().
double* ParameterSlot(CompiledFormula& formula, std::size_t k);
// Evaluates with the parameter slots as they are set; NaN when muparser
// fails at run time.
double EvaluateFormula(CompiledFormula& formula, double index, double x);

// One function macro, in cell (row, 0) of its sheet.
struct Macro {
    std::string name;
    std::uint16_t row = 0;
    std::string formula;  // empty for a C++ macro
    std::shared_ptr<CompiledFormula> compiled;
    std::shared_ptr<const MacroFunction> function;
    // Calls through xlUDF that reached the macro (with well-formed arguments
    // or not); tests and benchmarks read and reset it.
    std::size_t calls = 0;
};

// A name of a document and its definition as GET.NAME answers it, with the
// leading "=": `="MODELS.XLM!Decay"` for a text constant, `=5`, `=R1C1:R3C2`.
struct DefinedName {
    std::string name;
    std::string definition;
};

}  // namespace zantiq::host
