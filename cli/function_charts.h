// The chart of a worksheet function's answer ("zantiq call ... --plot"):
// Diagonalize's eigenvalues as an energy-level diagram, MODensity's matrix
// shaded by value with its numbers, PolyCurvefit's points with the fitted
// polynomial and a residuals panel, CubicSplines and CalcSpline's spline on
// a fine grid through its knots (evaluated by the add-in's CalcSpline),
// SmoothSG and SmoothWt's smoothing over the data (a derivative in a panel
// of its own); the fit's chart of "zantiq fit ... --plot".
#pragma once

#include "host.h"

#include <cstddef>
#include <iosfwd>
#include <string>
#include <vector>

namespace zantiq::cli {

// Draws the chart of `function`'s `answer` to `arguments`; `host` has the
// add-in open (the splines are evaluated on their fine grid through it).
// False with `problem` set for an answer that is an error or a function
// without a chart.
bool DrawFunctionChart(host::Host& host, const std::string& function, const std::vector<host::Value>& arguments,
                       const host::Value& answer, std::string& svg, std::string& problem);

// Draws that chart and writes it to `path`, telling on `errors` where it
// went ("zantiq: chart written to PATH") or why there is none; false for
// none.
bool WriteFunctionChart(host::Host& host, const std::string& function, const std::vector<host::Value>& arguments,
                        const host::Value& answer, const std::string& path, std::ostream& errors);

// A chart drawn (`drawn`, as `svg`) or not (why in `problem`) written to
// `path`, telling on `errors` where it went ("zantiq: chart written to
// PATH") or why there is none ("zantiq: no chart: PROBLEM"); false for none.
bool WriteDrawnChart(bool drawn, const std::string& svg, std::string problem, const std::string& path,
                     std::ostream& errors);

// What the fit's chart shows.
struct FitPicture {
    std::string formula;
    std::vector<double> x;
    std::vector<double> y;
    std::vector<double> fitted;         // the fitted values the add-in wrote, at x
    std::vector<double> gridX;          // the model on a fine grid across x
    std::vector<double> gridY;
    std::vector<std::string> parameters;  // "p1 = VALUE +- SE"
    std::string outcome;                  // as the command prints it
    bool converged = true;
};
bool DrawFitChart(const FitPicture& fit, std::string& svg, std::string& problem);

// A cell's number; NaN for a cell that holds no number.
double NumberOf(const host::Value& cell);

// The points of a model's or a fitted curve drawn on a fine grid.
inline constexpr std::size_t kGridPoints = 401;

// Points from `from` to `to` (both included), `count` of them.
std::vector<double> FineGrid(double from, double to, std::size_t count);

}  // namespace zantiq::cli
