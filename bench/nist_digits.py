#!/usr/bin/python3
"""Digits of agreement with NIST's certified values on the polynomial sets of
tests/data/nist, for PolyCurvefit (through the zantiq command) and for numpy.

    python3 bench/nist_digits.py [--zantiq build/bin/zantiq]

For each set it fits the certified model's order and prints, as a Markdown
table, the log relative error LRE = -log10(|ours - certified| / |certified|)
(the absolute error where the certified value is 0; at least 0, at most the
digits the value is certified to): the least over the coefficients, the least
over their standard errors, then s and r^2, for Zantiq beside numpy.

numpy's side is numpy.polyfit(x, y, order, cov=True): coefficients from an SVD
least-squares solve of the column-scaled Vandermonde matrix, standard errors
from the square roots of the covariance's diagonal; s and r^2 from the
residuals y - numpy.polyval(c, x).  Needs Debian's python3-numpy.
"""
import argparse
import math
import os
import subprocess
import sys
import tempfile
import warnings

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DATA = os.path.join(ROOT, "tests", "data", "nist")
SETS = [("Norris", 1), ("Pontius", 2), ("Filip", 10), ("Wampler1", 5), ("Wampler2", 5),
        ("Wampler3", 5), ("Wampler4", 5), ("Wampler5", 5)]


def digits_of(token):
    """Significant digits of a number as written (for 0, the places after the point)."""
    mantissa = token.lower().split("e")[0]
    digits = "".join(c for c in mantissa if c.isdigit()).lstrip("0")
    if digits:
        return len(digits)
    return len(mantissa.split(".")[1]) if "." in mantissa else 1


def line_range(lines, label):
    for line in lines:
        if label + " " in line and "(lines" in line:
            words = line[line.index("(lines"):].strip("()\n ").split()
            return int(words[1]), int(words[3])
    raise ValueError("no line range for " + label)


def read_set(name):
    """The certified values (value, digits) and the data of one NIST file."""
    with open(os.path.join(DATA, name + ".dat")) as f:
        lines = f.read().splitlines()
    first, last = line_range(lines, "Certified Values")
    estimates, deviations, s, r2 = [], [], None, None
    for line in lines[first - 1:last]:
        t = line.split()
        if len(t) == 3 and t[0] == "B%d" % len(estimates):
            estimates.append((float(t[1]), digits_of(t[1])))
            deviations.append((float(t[2]), digits_of(t[2])))
        elif len(t) == 3 and t[:2] == ["Standard", "Deviation"]:
            s = (float(t[2]), digits_of(t[2]))
        elif len(t) == 2 and t[0] == "R-Squared":
            r2 = (float(t[1]), digits_of(t[1]))
    first, last = line_range(lines, "Data")
    y, x = zip(*((float(a), float(b)) for a, b in (line.split() for line in lines[first - 1:last])))
    return estimates, deviations, s, r2, list(x), list(y)


def lre(ours, certified):
    value, digits = certified
    if ours is None or not math.isfinite(ours):
        return 0.0
    error = abs(ours) if value == 0 else abs(ours - value) / abs(value)
    if error == 0:
        return float(digits)
    return min(max(-math.log10(error), 0.0), float(digits))


def digits_reached(fit, estimates, deviations, s, r2):
    """(coefficients, standard errors, s, r^2): least LRE over each group."""
    coefficients, errors, fit_s, fit_r2 = fit
    return (min(lre(a, c) for a, c in zip(coefficients, estimates)),
            min(lre(e, c) for e, c in zip(errors, deviations)),
            lre(fit_s, s), lre(fit_r2, r2))


def zantiq_fit(zantiq, x, y, order):
    """Coefficients, standard errors, s, r^2 and the singularity indicator."""
    with tempfile.TemporaryDirectory() as folder:
        paths = []
        for label, values in (("x", x), ("y", y)):
            path = os.path.join(folder, label + ".csv")
            with open(path, "w") as f:
                f.write("".join(repr(v) + "\n" for v in values))
            paths.append(path)
        answer = subprocess.run([zantiq, "call", "PolyCurvefit", paths[0], paths[1], str(order)],
                                check=True, capture_output=True, text=True).stdout
    lane = [float(row.split(",")[2]) for row in answer.splitlines()]
    p = order + 1
    return (lane[:p], lane[p:2 * p], lane[2 * p], lane[2 * p + 1]), lane[2 * p + 3]


def numpy_fit(x, y, order):
    import numpy
    x = numpy.array(x)
    y = numpy.array(y)
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        c, cov = numpy.polyfit(x, y, order, cov=True)
    residuals = y - numpy.polyval(c, x)
    sse = float(residuals @ residuals)
    s = math.sqrt(sse / (len(x) - order - 1))
    r2 = 1 - sse / float(((y - y.mean()) ** 2).sum())
    return list(c[::-1]), list(numpy.sqrt(numpy.abs(numpy.diag(cov)))[::-1]), s, r2


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--zantiq", default=os.path.join(ROOT, "build", "bin", "zantiq"))
    args = parser.parse_args()
    if not os.access(args.zantiq, os.X_OK):
        sys.exit(args.zantiq + " is missing: build first (cmake -S . -B build && cmake --build build)")
    try:
        import numpy
    except ImportError:
        sys.exit("please install python3-numpy (apt-get install python3-numpy)")

    print("numpy", numpy.__version__, "(numpy.polyfit with cov=True)\n")
    print("| Data set | Order | Zantiq: coefficients | standard errors | s | r² | indicator "
          "| numpy: coefficients | standard errors | s | r² |")
    print("|---|---|---|---|---|---|---|---|---|---|---|")
    for name, order in SETS:
        estimates, deviations, s, r2, x, y = read_set(name)
        if len(estimates) != order + 1:
            sys.exit("%s: %d certified parameters, not %d" % (name, len(estimates), order + 1))
        ours, indicator = zantiq_fit(args.zantiq, x, y, order)
        theirs = numpy_fit(x, y, order)
        cells = ["%.1f" % d for d in digits_reached(ours, estimates, deviations, s, r2)]
        cells.append("%g" % indicator)
        cells += ["%.1f" % d for d in digits_reached(theirs, estimates, deviations, s, r2)]
        print("| %s | %d | %s |" % (name, order, " | ".join(cells)))


if __name__ == "__main__":
    main()
