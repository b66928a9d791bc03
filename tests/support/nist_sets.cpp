// NIST's certified nonlinear regression sets: the files read as NIST lays
// them out (the header names the lines of the starting values, of the
// certified values and of the data), and the 27 models, each written once
// in C++ and once as a formula in i, x and p1..pN, side by side in one table
// (bench/nist_fit.py reads the formulas from it).
#include "nist_sets.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <numbers>
#include <sstream>

#ifndef ZANTIQ_TEST_DATA_DIR
#error "ZANTIQ_TEST_DATA_DIR names the folder of the test data"
#endif

namespace zantiq::testing::nist {
namespace {

// ==== The models =========================================================
// p[0] is b1 of NIST's model, p[1] b2, and so on.

double Misra1a(int, const double* p, double x) { return p[0] * (1 - std::exp(-p[1] * x)); }
// Serves both Chwirut2 and Chwirut1 in the table, so a change here moves both sets, and their two
// formula strings must change with it.
double Chwirut(int, const double* p, double x) { return std::exp(-p[0] * x) / (p[1] + p[2] * x); }
double Lanczos(int, const double* p, double x)
{
    return p[0] * std::exp(-p[1] * x) + p[2] * std::exp(-p[3] * x) + p[4] * std::exp(-p[5] * x);
}
double Gauss(int, const double* p, double x)
{
    // A decay plus two peaks, with heights p[2] and p[5], centres p[3] and p[6] and widths p[4]
    // and p[7]. The widths are squared without a factor of one half, so a peak falls to exp(-1) of
    // its height one width from its centre, and the sign of a width has no effect.
    return p[0] * std::exp(-p[1] * x) + p[2] * std::exp(-std::pow(x - p[3], 2) / std::pow(p[4], 2)) +
           p[5] * std::exp(-std::pow(x - p[6], 2) / std::pow(p[7], 2));
}
double DanWood(int, const double* p, double x) { return p[0] * std::pow(x, p[1]); }
double Misra1b(int, const double* p, double x) { return p[0] * (1 - std::pow(1 + p[1] * x / 2, -2)); }
double Kirby2(int, const double* p, double x)
{
    return (p[0] + p[1] * x + p[2] * std::pow(x, 2)) / (1 + p[3] * x + p[4] * std::pow(x, 2));
}
double CubicOverCubic(int, const double* p, double x)
{
    // The constant term of the denominator is fixed at 1. With a free one, numerator and
    // denominator could be scaled together without changing the value, and the parameters would
    // not be determined.
    return (p[0] + p[1] * x + p[2] * std::pow(x, 2) + p[3] * std::pow(x, 3)) /
           (1 + p[4] * x + p[5] * std::pow(x, 2) + p[6] * std::pow(x, 3));
}
// Fitted to log y; x is x1, and x2 comes from the point's index.
double Nelson(int index, const double* p, double x)
{
    // An index outside SecondPredictor gives a NaN, which carries through the exponential into the
    // result, so a fit run before the predictor is set yields no plausible numbers. ReadNistSet
    // fills the set's own x2 and leaves SecondPredictor alone; the caller copies it over.
    const double x2 = index >= 0 && static_cast<std::size_t>(index) < SecondPredictor.size()
                          ? SecondPredictor[static_cast<std::size_t>(index)]
                          : std::nan("");
    return p[0] - p[1] * x * std::exp(-p[2] * x2);
}
// The amplitudes come before the rates: p[1] goes with the rate p[3], and p[2] with p[4].
double MGH17(int, const double* p, double x) { return p[0] + p[1] * std::exp(-x * p[3]) + p[2] * std::exp(-x * p[4]); }
double Misra1c(int, const double* p, double x) { return p[0] * (1 - std::pow(1 + 2 * p[1] * x, -0.5)); }
double Misra1d(int, const double* p, double x) { return p[0] * p[1] * x * std::pow(1 + p[1] * x, -1); }
double Roszman1(int, const double* p, double x)
{
    // The one-argument arctangent jumps where x passes p[3], from one side of the quotient's sign
    // to the other. The formula in the table uses the same atan, so both forms take the same
    // branch; atan2 here would part them.
    return p[0] - p[1] * x - std::atan(p[2] / (x - p[3])) / std::numbers::pi;
}
double ENSO(int, const double* p, double x)
{
    const double pi = std::numbers::pi;
    // One cycle has the fixed period 12; the other two have fitted periods, p[3] and p[6], each
    // stored just before its own cosine and sine amplitudes. With x counted from 0, the first
    // cycle repeats at x = 12, 24 and so on.
    return p[0] + p[1] * std::cos(2 * pi * x / 12) + p[2] * std::sin(2 * pi * x / 12) +
           p[4] * std::cos(2 * pi * x / p[3]) + p[5] * std::sin(2 * pi * x / p[3]) +
           p[7] * std::cos(2 * pi * x / p[6]) + p[8] * std::sin(2 * pi * x / p[6]);
}
double MGH09(int, const double* p, double x)
{
    return p[0] * (std::pow(x, 2) + x * p[1]) / (std::pow(x, 2) + x * p[2] + p[3]);
}
double Rat42(int, const double* p, double x) { return p[0] / (1 + std::exp(p[1] - p[2] * x)); }
double MGH10(int, const double* p, double x) { return p[0] * std::exp(p[1] / (x + p[2])); }
double Eckerle4(int, const double* p, double x)
{
    return (p[0] / p[1]) * std::exp(-0.5 * std::pow((x - p[2]) / p[1], 2));
}
double Rat43(int, const double* p, double x) { return p[0] / std::pow(1 + std::exp(p[1] - p[2] * x), 1 / p[3]); }
// The exponent is in general not a whole number, so pow answers NaN once p[1] + x is negative; a
// trial step of a fit can reach that region.
double Bennett5(int, const double* p, double x) { return p[0] * std::pow(p[1] + x, -1 / p[2]); }

}  // namespace

// Nelson's x2 is 180, 225, 250 and 275 in turn, each for four points: the
// block m = floor(i / 4) mod 4, written with rint (muparser has no floor),
// its arguments kept off the halves.
const NistModel kNistModels[kNistModelCount] = {
    // name, parameters, C++ model, formula, fitted to log y
    {"Misra1a", 2, Misra1a, "p1*(1-exp(-p2*x))", false},
    {"Chwirut2", 3, Chwirut, "exp(-p1*x)/(p2+p3*x)", false},
    {"Chwirut1", 3, Chwirut, "exp(-p1*x)/(p2+p3*x)", false},
    {"Lanczos3", 6, Lanczos, "p1*exp(-p2*x)+p3*exp(-p4*x)+p5*exp(-p6*x)", false},
    {"Gauss1", 8, Gauss, "p1*exp(-p2*x)+p3*exp(-(x-p4)^2/p5^2)+p6*exp(-(x-p7)^2/p8^2)", false},
    {"Gauss2", 8, Gauss, "p1*exp(-p2*x)+p3*exp(-(x-p4)^2/p5^2)+p6*exp(-(x-p7)^2/p8^2)", false},
    {"DanWood", 2, DanWood, "p1*x^p2", false},
    {"Misra1b", 2, Misra1b, "p1*(1-(1+p2*x/2)^(-2))", false},
    {"Kirby2", 5, Kirby2, "(p1+p2*x+p3*x^2)/(1+p4*x+p5*x^2)", false},
    {"Hahn1", 7, CubicOverCubic, "(p1+p2*x+p3*x^2+p4*x^3)/(1+p5*x+p6*x^2+p7*x^3)", false},
    {"Nelson", 3, Nelson,
     "p1-p2*x*exp(-p3*((rint(i/4-0.375)-4*rint(i/16-0.46875))<0.5?180:"
     "((rint(i/4-0.375)-4*rint(i/16-0.46875))<1.5?225:"
     "((rint(i/4-0.375)-4*rint(i/16-0.46875))<2.5?250:275))))",
     true},
    {"MGH17", 5, MGH17, "p1+p2*exp(-x*p4)+p3*exp(-x*p5)", false},
    {"Lanczos1", 6, Lanczos, "p1*exp(-p2*x)+p3*exp(-p4*x)+p5*exp(-p6*x)", false},
    {"Lanczos2", 6, Lanczos, "p1*exp(-p2*x)+p3*exp(-p4*x)+p5*exp(-p6*x)", false},
    {"Gauss3", 8, Gauss, "p1*exp(-p2*x)+p3*exp(-(x-p4)^2/p5^2)+p6*exp(-(x-p7)^2/p8^2)", false},
    {"Misra1c", 2, Misra1c, "p1*(1-(1+2*p2*x)^(-0.5))", false},
    {"Misra1d", 2, Misra1d, "p1*p2*x*((1+p2*x)^(-1))", false},
    {"Roszman1", 4, Roszman1, "p1-p2*x-atan(p3/(x-p4))/_pi", false},
    {"ENSO", 9, ENSO,
     "p1+p2*cos(2*_pi*x/12)+p3*sin(2*_pi*x/12)+p5*cos(2*_pi*x/p4)+p6*sin(2*_pi*x/p4)"
     "+p8*cos(2*_pi*x/p7)+p9*sin(2*_pi*x/p7)",
     false},
    {"MGH09", 4, MGH09, "p1*(x^2+x*p2)/(x^2+x*p3+p4)", false},
    {"Thurber", 7, CubicOverCubic, "(p1+p2*x+p3*x^2+p4*x^3)/(1+p5*x+p6*x^2+p7*x^3)", false},
    {"BoxBOD", 2, Misra1a, "p1*(1-exp(-p2*x))", false},
    {"Rat42", 3, Rat42, "p1/(1+exp(p2-p3*x))", false},
    {"MGH10", 3, MGH10, "p1*exp(p2/(x+p3))", false},
    {"Eckerle4", 3, Eckerle4, "(p1/p2)*exp(-0.5*((x-p3)/p2)^2)", false},
    {"Rat43", 4, Rat43, "p1/((1+exp(p2-p3*x))^(1/p4))", false},
    {"Bennett5", 3, Bennett5, "p1*(p2+x)^(-1/p3)", false},
};

const NistModel* FindNistModel(std::string_view name)
{
    for (const NistModel& model : kNistModels) {
        // The string_view compares the characters, case included, not the pointers. The answer
        // points into the constant table, so it stays valid for the whole run and is not to be
        // freed.
        if (name == model.name)
            return &model;
    }
    return nullptr;
}

std::string NistSetPath(std::string_view name)
{
    return std::string(ZANTIQ_TEST_DATA_DIR) + "/nist-nonlinear/" + std::string(name) + ".dat";
}

// ==== Reading a file =====================================================

bool ReadLines(const std::string& path, std::vector<std::string>& lines)
{
    std::ifstream file(path);
    if (!file)
        return false;
    // Lines are appended to what the vector already holds, so it must come in empty for line n of
    // the file to be element n - 1, as ReadNistSet and LinesOf count on. A carriage return left at
    // a line's end does no harm to Tokens, which splits on it as white space.
    for (std::string line; std::getline(file, line);)
        lines.push_back(line);
    return true;
}

std::vector<std::string> Tokens(const std::string& line)
{
    std::istringstream in(line);
    std::vector<std::string> tokens;
    for (std::string token; in >> token;)
        tokens.push_back(token);
    return tokens;
}

// The number a whole token spells, or false.
bool NumberOf(const std::string& token, double& value)
{
    const char* begin = token.c_str();
    char* end = nullptr;
    value = std::strtod(begin, &end);
    // The three tests refuse a token with no number at its start, one with text after it
    // ("12abc"), and one that spells or overflows to an infinity or a NaN ("1e999"). The value is
    // written even then, 12 for "12abc", so callers must look at the answer first.
    return end != begin && *end == '\0' && std::isfinite(value);
}

// The significant digits of a number as written: the digits of its mantissa
// without leading zeros (for a zero, the places after the point).
int DigitsOf(const std::string& token)
{
    const std::string mantissa = token.substr(0, token.find_first_of("eE"));
    std::string digits;
    for (char c : mantissa)
        if (c >= '0' && c <= '9')
            digits += c;
    // For "0.0012" the digits are 00012 and the first nonzero one is at 3, which leaves 5 - 3 = 2.
    // Trailing zeros count: "1.50" has three digits.
    const std::size_t first = digits.find_first_not_of('0');
    if (first != std::string::npos)
        return static_cast<int>(digits.size() - first);
    const std::size_t point = mantissa.find('.');
    // Reached when no digit is nonzero: "0.000" gives 5 - 1 - 1 = 3 places, and a plain "0" counts
    // as one digit.
    return point == std::string::npos ? 1 : static_cast<int>(mantissa.size() - point - 1);
}

bool CertifiedOf(const std::string& token, Certified& certified)
{
    certified.digits = DigitsOf(token);
    return NumberOf(token, certified.value);
}

// The first and last line (from 1) of the header line that gives them after
// `label`, as in "Certified Values  (lines 41 to 47)".
bool LinesOf(const std::vector<std::string>& lines, const std::string& label, std::size_t& first,
             std::size_t& last)
{
    for (const std::string& line : lines) {
        // The blank after the label keeps "Data" from matching inside a longer word. A line with
        // the label but no "(lines" after it is passed over, and the search goes on.
        const std::size_t at = line.find(label + " ");
        const std::size_t open = at == std::string::npos ? at : line.find("(lines", at);
        if (open == std::string::npos)
            continue;
        // Read into unsigned long because %lu demands exactly that type, and std::size_t is
        // another one on some platforms. A blank in the format matches any run of blanks, so
        // padded numbers read too.
        unsigned long from = 0;
        unsigned long to = 0;
        if (std::sscanf(line.c_str() + open, "(lines %lu to %lu)", &from, &to) != 2)
            return false;
        first = from;
        last = to;
        // These bounds let ReadNistSet index lines[i - 1] without further checks.
        return first >= 1 && first <= last && last <= lines.size();
    }
    return false;
}

// The count written before `word` on a header line ("14 Observations").
std::size_t CountBefore(const std::vector<std::string>& lines, const std::string& word)
{
    for (const std::string& line : lines) {
        const std::vector<std::string> tokens = Tokens(line);
        double count = 0;
        // Starts at the second word, since a count has to stand before the word. The word must
        // match a whole token, and the first match in the file wins.
        for (std::size_t k = 1; k < tokens.size(); ++k) {
            if (tokens[k] == word && NumberOf(tokens[k - 1], count))
                return static_cast<std::size_t>(count);
        }
    }
    return 0;
}

// The set must come in empty: the next parameter's name is taken from the number of estimates
// already held, so a set still holding two would wait for b3. The model supplies the expected
// parameter count and whether y is turned into its logarithm.
std::string ReadNistSet(const std::string& path, const NistModel& model, NistSet& set)
{
    std::vector<std::string> lines;
    if (!ReadLines(path, lines))
        return "cannot open " + path;

    std::size_t startFirst = 0, startLast = 0, certifiedFirst = 0, certifiedLast = 0, dataFirst = 0, dataLast = 0;
    if (!LinesOf(lines, "Starting Values", startFirst, startLast) ||
        !LinesOf(lines, "Certified Values", certifiedFirst, certifiedLast) ||
        !LinesOf(lines, "Data", dataFirst, dataLast))
        return "no line ranges in the header of " + path;

    // "b1 = start1 start2 estimate deviation" on the lines of both ranges.
    bool haveSum = false;
    // The two ranges may overlap, as a parameter's starting and certified values share a line, so
    // one pass covers both. It runs to the end of the certified range, where the residual sum is
    // found.
    for (std::size_t i = std::min(startFirst, certifiedFirst); i <= certifiedLast; ++i) {
        const std::vector<std::string> t = Tokens(lines[i - 1]);
        // Parameters are taken strictly in turn. A line that does not fit is skipped without a
        // message, and the count below then comes out short.
        const std::string name = "b" + std::to_string(set.estimates.size() + 1);
        if (t.size() == 6 && t[0] == name && t[1] == "=") {
            double start1 = 0, start2 = 0;
            Certified estimate, deviation;
            if (i < startFirst || i > startLast || !NumberOf(t[2], start1) || !NumberOf(t[3], start2) ||
                !CertifiedOf(t[4], estimate) || !CertifiedOf(t[5], deviation))
                return "unreadable " + name + " at line " + std::to_string(i) + " of " + path;
            set.start1.push_back(start1);
            set.start2.push_back(start2);
            set.estimates.push_back(estimate);
            set.deviations.push_back(deviation);
        } else if (t.size() == 5 && t[0] == "Residual" && t[1] == "Sum" && t[3] == "Squares:") {
            haveSum = CertifiedOf(t[4], set.residualSumOfSquares);
        }
    }
    if (!haveSum)
        return "no residual sum of squares in " + path;
    // A header without a count gives 0 here, which no model in the table has, so that is refused
    // as well.
    if (set.estimates.size() != CountBefore(lines, "Parameters") || set.estimates.size() != model.parameters)
        return "the parameters read differ from the count in the header of " + path + " or from the model's";

    for (std::size_t i = dataFirst; i <= dataLast; ++i) {
        const std::vector<std::string> t = Tokens(lines[i - 1]);
        double y = 0, x = 0, x2 = 0;
        // The first data line decides whether there is a second predictor; the later lines must
        // then have the same number of columns. This keeps x2 either empty or as long as x and y.
        const bool second = i == dataFirst ? t.size() == 3 : !set.x2.empty();
        if (t.size() != (second ? 3u : 2u) || !NumberOf(t[0], y) || !NumberOf(t[1], x) ||
            (second && !NumberOf(t[2], x2)))
            return "line " + std::to_string(i) + " of " + path + " is not a point y x" + (second ? " x2" : "");
        if (model.logResponse) {
            // Zero and negative responses are refused before the logarithm, which would give minus
            // infinity or a NaN.
            if (!(y > 0))
                return "line " + std::to_string(i) + " of " + path + " has no logarithm of y";
            y = std::log(y);
        }
        set.y.push_back(y);
        set.x.push_back(x);
        if (second)
            set.x2.push_back(x2);
    }
    if (set.x.size() != CountBefore(lines, "Observations"))
        return "the points read differ from the count in the header of " + path;
    return "";
}

double Lre(double ours, const Certified& certified)
{
    // Relative error has no meaning against a certified zero, so the absolute error stands in for
    // it: 0.01 against a certified 0.000 scores 2 digits.
    const double error = certified.value == 0 ? std::fabs(ours)
                                              : std::fabs(ours - certified.value) / std::fabs(certified.value);
    // Not a number, or no digit right (an error of 1 would give -0).
    if (!(error < 1))
        return 0;
    // An exact match is answered here, before log10 would be asked for the logarithm of zero.
    if (error == 0)
        return certified.digits;
    // For a certified 2.0000 and a result of 2.002 the relative error is 0.001, which gives 3
    // digits. An error of 1e-9 would give 9 but is cut to the 5 certified, as the agreement beyond
    // them says nothing.
    return std::clamp(-std::log10(error), 0.0, static_cast<double>(certified.digits));
}

}  // namespace zantiq::testing::nist
