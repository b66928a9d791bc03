// NIST's certified nonlinear regression sets (tests/data/nist-nonlinear):
// the reader of their files and the table of their 27 models, each as a C++
// model for fits in-process and as the formula `zantiq fit` takes.
#pragma once

#include "customfit.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zantiq::testing::nist {

// A certified value and the number of significant digits it is given to.
struct Certified {
    double value = 0;
    int digits = 0;
};

// One set as its file gives it.
struct NistSet {
    std::vector<double> start1;             // "Start 1", one value a parameter
    std::vector<double> start2;             // "Start 2"
    std::vector<Certified> estimates;       // b1 .. bN
    std::vector<Certified> deviations;      // their standard deviations
    Certified residualSumOfSquares;
    std::vector<double> x;
    std::vector<double> y;                  // log y for a model fitted to log y
    std::vector<double> x2;                 // the second predictor, where there is one
};

// One set's model.  The formula is written in `i` (the point's index from
// 0), `x` and p1..pN for muparser; the C++ model computes the same value.
struct NistModel {
    const char* name;
    WORD parameters;
    customfit::ModelFunction model;
    const char* formula;
    bool logResponse;  // fitted to log y (Nelson)
};

// The 27 models, in NIST's order of difficulty: lower, average, higher.
constexpr std::size_t kNistModelCount = 27;
extern const NistModel kNistModels[kNistModelCount];

// The model of the set `name`, or null.
const NistModel* FindNistModel(std::string_view name);

// Nelson's second predictor, x2, which its C++ model reads by the point's
// index; set from the set read before a fit.  Its formula computes x2 from
// the index instead, the data being laid out in blocks of four points.
inline std::vector<double> SecondPredictor;

// ==== Reading NIST's files (the linear sets' reader uses them too) ========
// The lines of the file at `path`; false when it cannot be opened.
bool ReadLines(const std::string& path, std::vector<std::string>& lines);
// The blank-separated words of a line.
std::vector<std::string> Tokens(const std::string& line);
// The number a whole token spells, or false.
bool NumberOf(const std::string& token, double& value);
// The significant digits of a number as written: the digits of its mantissa
// without leading zeros, or, for a zero, the places after the point.
int DigitsOf(const std::string& token);
// A certified value and its digits from a token; false when not a number.
bool CertifiedOf(const std::string& token, Certified& certified);
// The first and last line (from 1) that the header gives after `label`, as
// in "Certified Values  (lines 41 to 47)"; false when it gives none.
bool LinesOf(const std::vector<std::string>& lines, const std::string& label, std::size_t& first,
             std::size_t& last);
// The count written before `word` on a header line ("14 Observations"); 0
// when there is none.
std::size_t CountBefore(const std::vector<std::string>& lines, const std::string& word);

// The file of the set `name` in tests/data/nist-nonlinear.
std::string NistSetPath(std::string_view name);

// Reads the file at `path` for `model`; answers what is wrong with it, or
// "" when it reads (then `set` holds every value; otherwise part of them).
std::string ReadNistSet(const std::string& path, const NistModel& model, NistSet& set);

// The log relative error: the digits of `ours` that agree with the certified
// value, from 0 (none, or not a number) to the digits it is certified to.
double Lre(double ours, const Certified& certified);

}  // namespace zantiq::testing::nist
