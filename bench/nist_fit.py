#!/usr/bin/python3
"""Digits of agreement with NIST's certified values on the 27 nonlinear sets of
tests/data/nist-nonlinear, for the custom fit (through `zantiq fit`) and for
scipy.optimize.curve_fit, from both of NIST's starts.

    python3 bench/nist_fit.py [--zantiq build/bin/zantiq] [--xll PATH] [--scipy-only] [SET ...]

For each set and start it prints, as a Markdown table, the log relative error
LRE = -log10(|ours - certified| / |certified|) (at least 0, at most the digits
the value is certified to): the least over the parameters, the least over
their standard errors and that of the residual sum of squares; then, for
Zantiq, the iterations, the model calls and the ending `zantiq fit` reports
(its outcome line) and, for scipy, its function evaluations.  A fit that
gives no result shows "no result" (Zantiq) or "failed" (scipy); standard
errors the fit could not compute show "n/a".

Each model is the formula of tests/support/nist_sets.cpp, read from its
table: `zantiq fit` gets it as it stands, scipy gets it evaluated here over
numpy arrays.  Nelson's model is fitted to log y.  scipy's side is
curve_fit(f, x, y, p0=start) with its defaults: MINPACK's Levenberg-Marquardt
(lmdif) with forward-difference derivatives, at most 200 (n + 1) evaluations;
standard errors from the square roots of the diagonal of the covariance,
scaled by the residual variance as NIST's are.  Needs Debian's python3-numpy
and python3-scipy (bench/compare.py installs them).
"""
import argparse
import math
import os
import re
import subprocess
import sys
import tempfile
import warnings

# The reading of NIST's files and the digits of agreement, shared with the
# linear sets' program beside this one.
from nist_digits import digits_of, line_range, lre

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DATA = os.path.join(ROOT, "tests", "data", "nist-nonlinear")
TABLE = os.path.join(ROOT, "tests", "support", "nist_sets.cpp")


# ==== The models ============================================================

def read_models():
    """(name, parameter count, formula, fitted to log y) of every row of the table, in its order."""
    with open(TABLE) as f:
        text = f.read()
    row = re.compile(r'\{"(\w+)",\s*(\d+),\s*\w+,\s*((?:"[^"]*"\s*)+),\s*(true|false)\}')
    models = []
    for name, count, pieces, log_response in row.findall(text):
        formula = "".join(re.findall(r'"([^"]*)"', pieces))
        models.append((name, int(count), formula, log_response == "true"))
    if len(models) != 27:
        sys.exit("%s: %d models read, not 27" % (TABLE, len(models)))
    return models


TOKEN = re.compile(r"\s*(?:(\d+\.?\d*(?:[eE][-+]?\d+)?|\.\d+(?:[eE][-+]?\d+)?)|([A-Za-z_]\w*)|(<=|>=|[-+*/^()<>?:,]))")


def compile_formula(formula):
    """The formula, in muparser's syntax as the models use it, as a function of
    (i, x, p) over numpy arrays: numbers, i, x, p1..pN, _pi, exp, sin, cos,
    atan, sqrt, rint, + - * /, ^ (right to left, above the unary minus), the
    comparisons < > <= >= and c ? a : b, the lowest."""
    import numpy
    functions = {"exp": numpy.exp, "sin": numpy.sin, "cos": numpy.cos, "atan": numpy.arctan,
                 "sqrt": numpy.sqrt, "rint": numpy.rint, "ln": numpy.log, "abs": numpy.abs}
    tokens = []
    at = 0
    while at < len(formula):
        m = TOKEN.match(formula, at)
        if not m or m.end() == at:
            if formula[at:].strip() == "":
                break
            raise ValueError("cannot read the formula at: " + formula[at:])
        tokens.append(m.group(1) and ("number", float(m.group(1))) or m.group(2) and ("name", m.group(2))
                      or ("op", m.group(3)))
        at = m.end()
    tokens.append(("end", None))
    position = [0]

    def peek():
        return tokens[position[0]]

    def take(expected=None):
        token = tokens[position[0]]
        if expected is not None and token != ("op", expected):
            raise ValueError("expected %s in %s" % (expected, formula))
        position[0] += 1
        return token

    def ternary():
        condition = comparison()
        if peek() != ("op", "?"):
            return condition
        take("?")
        then = ternary()
        take(":")
        otherwise = ternary()
        return lambda e: numpy.where(condition(e) != 0, then(e), otherwise(e))

    def comparison():
        left = additive()
        operators = {"<": numpy.less, ">": numpy.greater, "<=": numpy.less_equal, ">=": numpy.greater_equal}
        while peek()[0] == "op" and peek()[1] in operators:
            compare = operators[take()[1]]
            right = additive()
            left = (lambda a, b, c: lambda e: c(a(e), b(e)).astype(float))(left, right, compare)
        return left

    def additive():
        left = multiplicative()
        while peek() in (("op", "+"), ("op", "-")):
            minus = take()[1] == "-"
            right = multiplicative()
            left = (lambda a, b, s: lambda e: a(e) - b(e) if s else a(e) + b(e))(left, right, minus)
        return left

    def multiplicative():
        left = unary()
        while peek() in (("op", "*"), ("op", "/")):
            divide = take()[1] == "/"
            right = unary()
            left = (lambda a, b, d: lambda e: a(e) / b(e) if d else a(e) * b(e))(left, right, divide)
        return left

    def unary():
        if peek() == ("op", "-"):
            take()
            operand = unary()
            return lambda e: -operand(e)
        if peek() == ("op", "+"):
            take()
        return power()

    def power():
        base = primary()
        if peek() == ("op", "^"):
            take()
            exponent = unary()  # right to left, and 2^-2 is 2^(-2)
            return lambda e: numpy.power(base(e), exponent(e))
        return base

    def primary():
        kind, value = take()
        if kind == "number":
            return lambda e: value
        if kind == "op" and value == "(":
            inner = ternary()
            take(")")
            return inner
        if kind == "name":
            if value in functions:
                take("(")
                argument = ternary()
                take(")")
                function = functions[value]
                return lambda e: function(argument(e))
            if value == "_pi":
                return lambda e: math.pi
            if value in ("i", "x"):
                return lambda e: e[value]
            if re.fullmatch(r"p[1-9]\d*", value):
                k = int(value[1:]) - 1
                return lambda e: e["p"][k]
        raise ValueError("unexpected %r in %s" % (value, formula))

    tree = ternary()
    if peek()[0] != "end":
        raise ValueError("text left over in " + formula)
    return lambda i, x, p: numpy.asarray(tree({"i": i, "x": x, "p": p}), dtype=float) + 0 * x


# ==== The data sets =========================================================





def read_set(name, log_response):
    """Starts 1 and 2, the certified estimates and deviations ((value, digits)
    each), the certified residual sum of squares and the data x, y."""
    with open(os.path.join(DATA, name + ".dat")) as f:
        lines = f.read().splitlines()
    first, last = line_range(lines, "Certified Values")
    start1, start2, estimates, deviations, rss = [], [], [], [], None
    for line in lines[first - 1:last]:
        t = line.split()
        if len(t) == 6 and t[0] == "b%d" % (len(estimates) + 1) and t[1] == "=":
            start1.append(float(t[2]))
            start2.append(float(t[3]))
            estimates.append((float(t[4]), digits_of(t[4])))
            deviations.append((float(t[5]), digits_of(t[5])))
        elif line.strip().startswith("Residual Sum of Squares:"):
            rss = (float(t[4]), digits_of(t[4]))
    first, last = line_range(lines, "Data")
    x, y = [], []
    for line in lines[first - 1:last]:
        t = [float(v) for v in line.split()]
        y.append(math.log(t[0]) if log_response else t[0])
        x.append(t[1])  # Nelson's x2 the formula takes from the index
    return start1, start2, estimates, deviations, rss, x, y




def digits_reached(parameters, errors, sum_of_squares, estimates, deviations, rss):
    """The three figures; None for standard errors that were not computed."""
    return (min(lre(a, c) for a, c in zip(parameters, estimates)),
            None if None in errors else min(lre(e, c) for e, c in zip(errors, deviations)),
            lre(sum_of_squares, rss))


# ==== The two fits ==========================================================

def shortest(value):
    return repr(float(value))


def zantiq_fit(zantiq, xll, formula, x, y, start):
    """(parameters, standard errors (None for n/a), sum of squares, iterations,
    model calls, outcome), or None when the fit gave no result (exit 1)."""
    with tempfile.TemporaryDirectory() as folder:
        data = os.path.join(folder, "data.csv")
        with open(data, "w") as f:
            f.write("".join("%s,%s\n" % (shortest(a), shortest(b)) for a, b in zip(x, y)))
        command = [zantiq] + (["--xll", xll] if xll else []) + ["fit", data, formula,
                                                                 ",".join(shortest(v) for v in start)]
        done = subprocess.run(command, capture_output=True, text=True)
    if done.returncode == 1:
        return None
    # 3: a result of a fit that did not converge.
    if done.returncode not in (0, 3):
        sys.exit("%s exited with %d:\n%s" % (" ".join(command), done.returncode, done.stderr.strip()))
    parameters, errors, sums, iterations, calls, outcome = [], [], None, None, None, None
    for line in done.stdout.splitlines():
        m = re.fullmatch(r"p(\d+) = (\S+) \+- (\S+)", line.strip())
        if m:
            parameters.append(float(m.group(2)))
            errors.append(None if m.group(3) == "n/a" else float(m.group(3)))
        elif line.startswith("sum of squares: "):
            sums = float(line.split(": ", 1)[1])
        elif line.startswith("iterations: "):
            iterations = int(line.split(": ", 1)[1])
        elif line.startswith("model calls: "):
            calls = int(line.split(": ", 1)[1])
        elif line.startswith("outcome: "):
            outcome = line.split(": ", 1)[1]
    if len(parameters) != len(start) or None in (sums, iterations, calls, outcome):
        sys.exit("%s: cannot read the answer:\n%s" % (" ".join(command), done.stdout))
    return parameters, errors, sums, iterations, calls, outcome


def ending(outcome):
    """The outcome in a few words: converged, iteration limit, no step lowered
    the sum, unusable system or cancelled."""
    for words, short in (("converged after", "converged"), ("iteration limit", "iteration limit"),
                         ("no step lowered", "no step lowered the sum"), ("unusable", "unusable system"),
                         ("cancelled", "cancelled")):
        if words in outcome:
            return short
    return outcome


def scipy_fit(model, x, y, start):
    """(parameters, standard errors, sum of squares, function evaluations), or None when curve_fit fails."""
    import numpy
    from scipy.optimize import OptimizeWarning, curve_fit
    x = numpy.array(x)
    y = numpy.array(y)
    i = numpy.arange(len(x), dtype=float)
    # curve_fit passes the points as one array: the index rides along with x.
    points = numpy.vstack([i, x])

    def f(points, *p):
        return model(points[0], points[1], p)

    with warnings.catch_warnings():
        warnings.simplefilter("ignore", OptimizeWarning)
        warnings.simplefilter("ignore", RuntimeWarning)
        try:
            p, covariance, info, _, _ = curve_fit(f, points, y, p0=start, full_output=True)
        except (RuntimeError, ValueError):
            return None
    residuals = f(points, *p) - y
    errors = numpy.sqrt(numpy.abs(numpy.diag(covariance)))
    return list(p), list(errors), float(residuals @ residuals), int(info["nfev"])


# ==== The table =============================================================

def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--zantiq", default=os.path.join(ROOT, "build", "bin", "zantiq"))
    parser.add_argument("--xll", help="the add-in for zantiq to load (its own default otherwise)")
    parser.add_argument("--scipy-only", action="store_true", help="leave out Zantiq's fits")
    parser.add_argument("sets", nargs="*", help="the sets to fit (all 27 by default)")
    args = parser.parse_args()
    if not args.scipy_only and not os.access(args.zantiq, os.X_OK):
        sys.exit(args.zantiq + " is missing: build first (cmake -S . -B build && cmake --build build), "
                 "or give --zantiq PATH")
    try:
        import numpy
        import scipy
    except ImportError:
        sys.exit("please install python3-numpy and python3-scipy (apt-get install python3-numpy python3-scipy)")

    models = read_models()
    unknown = set(args.sets) - {m[0] for m in models}
    if unknown:
        sys.exit("no such set: " + ", ".join(sorted(unknown)))

    print("numpy %s, scipy %s (scipy.optimize.curve_fit, method lm)\n" % (numpy.__version__, scipy.__version__))
    print("| Data set | Start | Zantiq: parameters | standard errors | sum of squares | iterations | model calls "
          "| ending | scipy: parameters | standard errors | sum of squares | evaluations |")
    print("|---|---|---|---|---|---|---|---|---|---|---|---|")
    for name, count, formula, log_response in models:
        if args.sets and name not in args.sets:
            continue
        start1, start2, estimates, deviations, rss, x, y = read_set(name, log_response)
        if len(estimates) != count:
            sys.exit("%s: %d certified parameters, the model has %d" % (name, len(estimates), count))
        model = compile_formula(formula)
        # The formula at the certified values must give the certified sum,
        # or, where that sum is below the rounding of the certified values
        # (Lanczos1, 1e-25), residuals within 1e-9 of the data.
        i = numpy.arange(len(x), dtype=float)
        at_certified = model(i, numpy.array(x), [e[0] for e in estimates]) - numpy.array(y)
        if (lre(float(at_certified @ at_certified), rss) < 6 and
                numpy.abs(at_certified).max() > 1e-9 * numpy.abs(numpy.array(y)).max()):
            sys.exit("%s: the formula at the certified values misses the certified sum of squares" % name)
        for number, start in ((1, start1), (2, start2)):
            cells = []
            if args.scipy_only:
                cells += ["–"] * 6
            else:
                ours = zantiq_fit(args.zantiq, args.xll, formula, x, y, start)
                if ours is None:
                    cells += ["no result"] + ["–"] * 5
                else:
                    cells += ["n/a" if d is None else "%.1f" % d
                              for d in digits_reached(*ours[:3], estimates, deviations, rss)]
                    cells += ["%d" % ours[3], "%d" % ours[4], ending(ours[5])]
            theirs = scipy_fit(model, x, y, start)
            if theirs is None:
                cells += ["failed"] + ["–"] * 3
            else:
                cells += ["%.1f" % d for d in digits_reached(*theirs[:3], estimates, deviations, rss)]
                cells.append("%d" % theirs[3])
            print("| %s | %d | %s |" % (name, number, " | ".join(cells)))
            sys.stdout.flush()


if __name__ == "__main__":
    main()
