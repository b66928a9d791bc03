#!/usr/bin/python3
"""Times each worksheet function of Zantiq at its largest allowed input beside
every peer a user could take instead, on the same input, in one interleaved
run, and sets our time beside the function's bound on this machine.

    python3 bench/compare.py [--rounds R] [--calls K] [--round-ms MS] [--cpu CPU]

The peers: numpy and scipy, once over Debian's reference BLAS and LAPACK and
once over OpenBLAS, each in a process of its own whose dynamic loader is
pointed at that library; and the C and C++ libraries the timing driver links
beside the add-in where they are installed: GSL (its Jacobi method, its
symmetric eigen-solver, its natural cubic spline and linear least squares),
Eigen's SelfAdjointEigenSolver and LAPACKE's dsyevd and dsyevr on OpenBLAS.
Each peer's answer is checked against ours, to a tolerance the table names,
before it is timed; a peer that disagrees is not timed.

Ours and each peer take turns, round after round (ours then the peer, the
peer then ours in the next round), each round K calls timed one by one (or
as many as take a millisecond of the slower side), of which the round
keeps the fastest; the numpy processes and the driver are
alive side by side and driven through pipes, so that a round of each comes
from the same moments.  The pairs take their rounds in turn too, so that
the rounds of each are spread over the whole run.  Per function and peer it prints the medians of both
sides' round times, the median of the per-round ratios ours / peer with their
interquartile range, and a verdict: "faster" or "slower" only when the
whole range lies below 0.95 or above 1.05, else "even/unclear".

Set-up: checks first, and installs once (as root) what is missing: Debian's
python3-numpy and python3-scipy (run under a python3 without them, the
script goes on under /usr/bin/python3, which has them), libgsl-dev,
libeigen3-dev, liblapacke-dev and libopenblas0-pthread; the machine's
alternatives (libblas.so.3, liblapack.so.3 and the rest) are put back exactly
as they were found, mode included, on failure or interrupt too.  It builds
the driver build/bin/zantiq_compare.  Everything runs pinned to one CPU, on
one thread.

The bound of a function is the largest of three times: its arithmetic at the
packed SSE2 rates of this machine (each add and each multiply counted as the
add-in performs them, with divides and square roots at their own rate), the
latency of the one recurrence it cannot run out of order, and writing its
24-byte result cells at the machine's store bandwidth.  The counts are the
table WORK below; the machine's clock, rates, latencies and store bandwidth
are measured by `zantiq_compare --machine` at each run, the best of five.
"""
import argparse
import os

# Our functions run on one thread; so do the peers here.
for variable in ("OPENBLAS_NUM_THREADS", "OMP_NUM_THREADS", "MKL_NUM_THREADS"):
    os.environ.setdefault(variable, "1")

import collections
import math
import pickle
import signal
import subprocess
import sys
import sysconfig
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.path.join(ROOT, "build")
DRIVER = os.path.join(BUILD, "bin", "zantiq_compare")
LIBRARIES = os.path.join("/usr/lib", sysconfig.get_config_var("MULTIARCH") or "x86_64-linux-gnu")
CELL_BYTES = 24  # one XLOPER of the 64-bit host

# The numpy peers: the folders their process loads libblas.so.3 and liblapack.so.3 from.
PEERS = {
    "reference": [os.path.join(LIBRARIES, "blas"), os.path.join(LIBRARIES, "lapack")],
    "OpenBLAS": [os.path.join(LIBRARIES, "openblas-pthread")],
}

# ==== Set-up ================================================================

# The Debian packages each side needs, and the module or file that shows it
# is there to the process that runs.
PYTHON_PACKAGES = ["python3-numpy", "python3-scipy"]
OPENBLAS_PACKAGE = "libopenblas0-pthread"
# The C and C++ peers the driver links where found: GSL, Eigen, LAPACKE over
# OpenBLAS.  OpenBLAS's run-time package only: libopenblas-dev would take
# libblas-dev and liblapack-dev off the machine.
DRIVER_PACKAGES = ["libgsl-dev", "libeigen3-dev", "liblapacke-dev", OPENBLAS_PACKAGE]


def missing_packages(packages):
    """Those of `packages` that dpkg does not have installed."""
    missing = []
    for package in packages:
        done = subprocess.run(["dpkg-query", "-W", "-f=${Status}", package], capture_output=True, text=True)
        if done.returncode != 0 or "install ok installed" not in done.stdout:
            missing.append(package)
    return missing


def alternative_groups():
    """Every alternative group of the machine: name -> (mode, value, the
    alternatives' paths)."""
    done = subprocess.run(["update-alternatives", "--get-selections"], capture_output=True, text=True)
    groups = {}
    for line in done.stdout.splitlines():
        fields = line.split()
        if len(fields) < 3:
            continue
        query = subprocess.run(["update-alternatives", "--query", fields[0]], capture_output=True, text=True)
        paths = tuple(sorted(entry.split(None, 1)[1].strip() for entry in query.stdout.splitlines()
                             if entry.startswith("Alternative:")))
        groups[fields[0]] = (fields[1], fields[2], paths)
    return groups


def restore_alternatives(before):
    """Sets every alternative group back as `before` found it: the groups
    and alternatives an installation added taken away, then each group's
    mode (auto, or manual at its value)."""
    after = alternative_groups()
    for name, (_, _, paths) in after.items():
        if name not in before:
            subprocess.run(["update-alternatives", "--quiet", "--remove-all", name], check=True)
            continue
        for path in set(paths) - set(before[name][2]):
            subprocess.run(["update-alternatives", "--quiet", "--remove", name, path], check=True)
    for name, (mode, value, _) in before.items():
        if name not in after:
            continue
        if mode == "auto":
            subprocess.run(["update-alternatives", "--quiet", "--auto", name], check=True)
        else:
            subprocess.run(["update-alternatives", "--quiet", "--set", name, value], check=True)
    changed = [name for name, state in alternative_groups().items() if before.get(name) != state]
    if changed:
        raise SystemExit(f"could not set the alternatives {', '.join(changed)} back as they were")


def install(packages):
    """Installs `packages` (one apt-get update, one install) and leaves
    the machine's alternatives as they were, on failure or interrupt too."""
    print(f"compare.py: installing {' '.join(packages)} (apt-get, once)", flush=True)
    before = alternative_groups()
    # A termination signal ends the installation through the finally below.
    previous = signal.signal(signal.SIGTERM, lambda *_: sys.exit("compare.py: terminated"))
    try:
        env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
        subprocess.run(["apt-get", "update", "-qq"], check=True, env=env)
        subprocess.run(["apt-get", "install", "-y", "-qq", "--no-install-recommends"] + packages,
                       check=True, env=env)
    finally:
        restore_alternatives(before)
        signal.signal(signal.SIGTERM, previous)
    print("compare.py: the machine's BLAS and LAPACK alternatives are as they were", flush=True)


def numpy_importable():
    try:
        import numpy  # noqa: F401
        import scipy  # noqa: F401
    except ImportError:
        return False
    return True


def set_up():
    """What this run needs, checked first and installed once (as root):
    numpy and scipy for this python3 (Debian's, which the script runs
    under when the one it was started with has none), and the peers'
    libraries; without root it names what is missing."""
    wanted = [] if numpy_importable() else PYTHON_PACKAGES
    missing = missing_packages(wanted + DRIVER_PACKAGES)
    if missing:
        if os.geteuid() == 0:
            install(missing)
        else:
            print(f"compare.py: missing {' '.join(missing)} (as root it installs them)", flush=True)
    if numpy_importable():
        return
    if os.environ.get("ZANTIQ_COMPARE_REEXEC") or missing_packages(PYTHON_PACKAGES) or \
            os.path.realpath(sys.executable) == os.path.realpath("/usr/bin/python3"):
        sys.exit("compare.py: numpy and scipy are missing (apt-get install python3-numpy python3-scipy)")
    print(f"compare.py: {sys.executable} has no numpy; running under /usr/bin/python3, which has "
          "Debian's numpy and scipy", flush=True)
    os.environ["ZANTIQ_COMPARE_REEXEC"] = "1"
    os.execv("/usr/bin/python3", ["/usr/bin/python3"] + sys.argv)


def build_driver():
    subprocess.run(["bash", os.path.join(ROOT, "scripts", "setup.sh")], check=True)
    subprocess.run(["cmake", "-S", ROOT, "-B", BUILD, "-DCMAKE_BUILD_TYPE=RelWithDebInfo", "-DZANTIQ_PEERS=ON"],
                   check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", BUILD, "-j", str(min(4, os.cpu_count() or 2)), "--target", "zantiq_compare"],
                   check=True, stdout=subprocess.DEVNULL)


# ==== The inputs ============================================================

# One function's input: the driver's arguments, the peer's call, the
# comparison of the answers, and the sizes that its work counts are taken at.
Case = collections.namedtuple("Case", "function described arguments theirs compare sizes")


def write_csv(folder, name, rows):
    path = os.path.join(folder, name + ".csv")
    with open(path, "w") as out:
        for row in rows:
            out.write(",".join(repr(float(v)) for v in row) + "\n")
    return path


def cases(folder, rng):
    """The seven functions' inputs, the same from the same generator."""
    import numpy as np
    import scipy.interpolate
    import scipy.signal

    # Diagonalize, 80 x 80: eigenvalues, and eigenvectors up to their sign.
    a = rng.uniform(-1, 1, (80, 80))
    a = (a + a.T) / 2

    def compare_eigen(ours, theirs):
        values, vectors = theirs
        order = np.argsort(values)[::-1]
        values, vectors = values[order], vectors[:, order]
        ours_vectors, ours_values = ours[:-1], ours[-1]
        signs = np.sign(np.sum(ours_vectors * vectors, axis=0))
        return max(np.max(np.abs(ours_values - values)), np.max(np.abs(ours_vectors - vectors * signs)))

    yield Case("Diagonalize", "80 x 80", [write_csv(folder, "sym", a)],
               lambda: np.linalg.eigh(a), compare_eigen, {"n": 80})

    # MODensity, 80 orbitals, 40 of them occupied: P = C diag(N) C^T.
    coefficients = np.linalg.eigh(a)[1]
    occupancy = np.where(np.arange(80) < 40, 2.0, 0.0)
    yield Case("MODensity", "80 x 80",
               [write_csv(folder, "coef", coefficients), write_csv(folder, "occ", [occupancy])],
               lambda: (coefficients * occupancy) @ coefficients.T,
               lambda ours, theirs: np.max(np.abs(ours - theirs)),
               {"n": 80, "occupied": int(np.count_nonzero(occupancy))})

    # PolyCurvefit, 2184 points, order 10: the fitted values.
    x = np.linspace(-1, 1, 2184)
    y = np.cos(3 * x) + rng.normal(0, 0.01, x.size)
    yield Case("PolyCurvefit", "2184 points, order 10",
               [write_csv(folder, "px", x[:, None]), write_csv(folder, "py", y[:, None]), "10"],
               lambda: np.polyval(np.polyfit(x, y, 10), x),
               lambda ours, theirs: np.max(np.abs(ours[:, 0] - theirs)),
               {"n": 2184, "order": 10})

    # SmoothSG, 6552 points, 7-point window, smoothing: the points with a full window.
    data = np.sin(np.linspace(0, 20, 6552)) + rng.normal(0, 0.1, 6552)
    yield Case("SmoothSG", "6552 points, window 7",
               [write_csv(folder, "sg", data[:, None]), "2", "0"],
               lambda: scipy.signal.savgol_filter(data, 7, 2),
               lambda ours, theirs: np.max(np.abs(ours[3:-3, 0] - theirs[3:-3])),
               {"n": 6552, "window": 7})

    # SmoothWt, 6552 points, weights 1 2 3 2 1: a plain convolution.
    weights = np.array([1.0, 2.0, 3.0, 2.0, 1.0])
    yield Case("SmoothWt", "6552 points, 5 weights",
               [write_csv(folder, "wt", data[:, None]), write_csv(folder, "w", [weights])],
               lambda: np.convolve(data, weights[::-1], "valid") / weights.sum(),
               lambda ours, theirs: np.max(np.abs(ours[2:-2, 0] - theirs)),
               {"n": 6552, "window": 5})

    # CubicSplines, 1639 points: a, b, c, d of every interval.
    knots = np.sort(rng.uniform(0, 100, 1639))
    heights = np.sin(knots / 7)
    yield Case("CubicSplines", "1639 points",
               [write_csv(folder, "kx", knots[:, None]), write_csv(folder, "ky", heights[:, None])],
               lambda: scipy.interpolate.CubicSpline(knots, heights, bc_type="natural").c,
               lambda ours, theirs: np.max(np.abs(ours - theirs[::-1].T)),
               {"n": 1639})

    # CalcSpline, 6552 x values on those knots.
    spline = scipy.interpolate.CubicSpline(knots, heights, bc_type="natural")
    xcalc = np.sort(rng.uniform(knots[0], knots[-1], 6552))
    yield Case("CalcSpline", "1639 knots, 6552 x",
               [write_csv(folder, "kx", knots[:, None]), write_csv(folder, "coef4", spline.c[::-1].T),
                write_csv(folder, "xc", xcalc[:, None])],
               lambda: spline(xcalc),
               lambda ours, theirs: np.max(np.abs(ours[:, 0] - theirs)),
               {"n": 1639, "x": 6552})

    # Both steps: the spline set up on the knots and evaluated at the x.
    yield Case("CubicSplines+CalcSpline", "1639 knots, 6552 x",
               [write_csv(folder, "kx", knots[:, None]), write_csv(folder, "ky", heights[:, None]),
                write_csv(folder, "xc", xcalc[:, None])],
               lambda: scipy.interpolate.CubicSpline(knots, heights, bc_type="natural")(xcalc),
               lambda ours, theirs: np.max(np.abs(ours[:, 0] - theirs)),
               {"n": 1639, "x": 6552})


SEED = 20261220

# The numpy or scipy call of each case, as the table names it.
THEIRS = {"Diagonalize": "numpy.linalg.eigh", "MODensity": "(C * N) @ C.T", "PolyCurvefit": "numpy.polyfit + polyval",
          "SmoothSG": "scipy.signal.savgol_filter", "SmoothWt": "numpy.convolve",
          "CubicSplines": "scipy CubicSpline", "CalcSpline": "CubicSpline.__call__",
          "CubicSplines+CalcSpline": "CubicSpline + __call__"}

# The most a numpy or scipy answer may differ from ours, in the measure of
# each case's comparison (the largest difference of a cell; for
# Diagonalize, of an eigenvalue or an eigenvector entry), to be timed.
# CubicSplines' coefficients of intervals about 0.06 wide carry the
# rounding of two different tridiagonal solvers, divided by the widths.
TOLERANCE = {"Diagonalize": 1e-12, "MODensity": 1e-12, "PolyCurvefit": 1e-9, "SmoothSG": 1e-12,
             "SmoothWt": 1e-12, "CubicSplines": 1e-7, "CalcSpline": 1e-12, "CubicSplines+CalcSpline": 1e-12}


# ==== The work of each function =============================================

# What a function does at its input, counted as the add-in performs it:
#   muls, adds   scalar multiplies and adds (a subtraction is an add), run
#                two to a packed instruction;
#   divides, roots   scalar divisions and square roots, two to a divpd or sqrtpd;
#   chain        the instructions, by kind ("add", "mul", "div", "sqrt"), of
#                the longest recurrence: each must wait for the one before;
#   cells        the result cells written.
# Compares, copies, loads and the tests of the number ranges are not counted.
Work = collections.namedtuple("Work", "muls adds divides roots chain cells")


def diagonalize_work(size, counts):
    # Cyclic Jacobi (numerics/jacobi_eigen.cpp), R rotations as the driver
    # counts them on the same matrix.  Each rotation turns the n pairs of
    # rows p and q (the upper triangle with its mirror image below the
    # diagonal) and n pairs of eigenvector entries (x c - y s, x s + y c:
    # 4 multiplies, 2 adds a pair) and sets the two diagonal entries
    # (6 multiplies, 3 adds); its angle takes the difference of the diagonal
    # entries, x = apq / delta, h = 0.25 / sqrt(x^2 + 0.25), c = sqrt(h + 0.5),
    # s = 2 h x / c (3 multiplies, 3 adds, 3 divides, 2 roots); the threshold
    # after it (apq / amax)^2 off the running sum, amax sqrt(sum / divisor)
    # (2 multiplies, 1 add, 2 divides, 1 root).  Before the sweeps the sum of
    # the squared scaled entries above the diagonal (a divide, a multiply and
    # an add each).  The rotations of one column q follow each other through
    # a[q][q]: delta, the angle (the add, multiply and add under the first
    # root, the divides), then a[q][q] itself (two multiply-adds) before the
    # next delta.  (The first rotation of a column in a sweep may start
    # earlier; the chain is counted for every rotation.)
    n, rotations = size["n"], counts["rotations"]
    pairs = n * (n - 1) // 2
    return Work(muls=rotations * (8 * n + 11) + pairs,
                adds=rotations * (4 * n + 7) + pairs,
                divides=rotations * 5 + pairs,
                roots=rotations * 3,
                chain={"add": 5 * rotations, "mul": 5 * rotations, "div": 3 * rotations, "sqrt": 2 * rotations},
                cells=(n + 1) * n)


def modensity_work(size, counts):
    # P[i][j] = sum over the occupied k of (C[j][k] C[i][k]) N[k]
    # (mo_density.cpp): 2 multiplies and 1 add a term.  The matrix is
    # symmetric to the bit, so the panel of columns 8 b to 8 b + 7 sums the
    # 8 cells of the rows down to its last column only, min(n, 8 (b + 1)),
    # and the cells below the diagonal are copied.  Each cell's sum is its
    # own chain of k adds, side by side.
    n, k = size["n"], size["occupied"]
    rows = sum(min(n, 8 * (b + 1)) for b in range((n + 7) // 8))
    terms = rows * 8 * k
    return Work(muls=2 * terms, adds=terms, divides=0, roots=0,
                chain={"add": k}, cells=n * n)


def polycurvefit_work(size, counts):
    # fit_polynomial.cpp, gauss_jordan.cpp, fit_statistics.cpp, with p =
    # order + 1 terms and n points: the powers x^2 .. x^order (order - 1
    # multiplies a point); the full p x p normal matrix and the right side
    # (a multiply-add for each of the p (p + 1) entries a point); Gauss-Jordan
    # on p unknowns (each step p + 1 divisions by the pivot and a multiply-add
    # for each of the p + 1 entries of the p - 1 other rows); the fitted values
    # (p multiply-adds a point), the residual, its square and the sums of the
    # squares and of y (a multiply and three adds a point), the sum of the
    # squares about the mean (a multiply and two adds a point), and p + 2
    # roots.  The longest chain is one entry of the normal matrix:
    # n adds, one a point.
    n, p = size["n"], size["order"] + 1
    return Work(muls=n * (p - 2) + n * p * (p + 1) + p * (p - 1) * (p + 1) + n * (p + 1) + n,
                adds=n * p * (p + 1) + p * (p - 1) * (p + 1) + n * (p + 3) + 2 * n,
                divides=p * (p + 1) + 3,
                roots=p + 2,
                chain={"add": n},
                cells=max(n, 2 * p + 4) * 3)


def window_work(size, counts):
    # The window sums shared by SmoothSG and SmoothWt (window_sums.cpp): for
    # each of the n - m + 1 points with a full window, m multiply-adds and a
    # division by the divisor; each point's sum is its own chain of m adds.
    n, m = size["n"], size["window"]
    points = n - m + 1
    return Work(muls=points * m, adds=points * m + m, divides=points, roots=0,
                chain={"add": m}, cells=n)


def cubicsplines_work(size, counts):
    # spline_coefficients.cpp and solve_tridiagonal.cpp on m = n - 1
    # intervals: the widths (an add each, and again for the range test);
    # each of the m - 1 rows of the system (4 adds, 2 multiplies, 2 divides);
    # the tridiagonal solve of k = m - 1 unknowns, forward (a divide, 2
    # multiplies, 2 adds for each of k - 1 rows) and back (a divide, then a
    # multiply, an add and a divide for each of k - 1 rows); then b and d of
    # each interval (3 adds, 2 multiplies, a divide).
    # The chain: each forward step needs the diagonal just eliminated,
    # f = lower / diagonal, diagonal' = diagonal - f upper (divide, multiply,
    # add); back substitution starts from the last unknown and each needs
    # the next, (right - upper x) / diagonal (multiply, add, divide); then
    # b runs from the first interval on, b' = b + (c + c') h (one add a step
    # on the chain).
    m = size["n"] - 1
    k = m - 1
    return Work(muls=2 * (m - 1) + 3 * (k - 1) + 2 * m,
                adds=2 * m + 4 * (m - 1) + 3 * (k - 1) + 3 * m,
                divides=2 * (m - 1) + 2 * (k - 1) + 1 + m,
                roots=0,
                chain={"div": 2 * (k - 1) + 1, "mul": 2 * (k - 1), "add": 2 * (k - 1) + m - 1},
                cells=m * 4)


def calcspline_work(size, counts):
    # evaluate_spline.cpp: for each x, t = x - knot and the cubic by Horner's
    # rule (3 multiply-adds).  The values do not depend on each other; the
    # search for each x's interval is compares.
    x = size["x"]
    return Work(muls=3 * x, adds=4 * x, divides=0, roots=0, chain={"add": 4, "mul": 3}, cells=x)


def joined_work(first, second):
    # One step after the other: their work added, and their chains.
    chain = collections.Counter(first.chain)
    chain.update(second.chain)
    return Work(muls=first.muls + second.muls, adds=first.adds + second.adds,
                divides=first.divides + second.divides, roots=first.roots + second.roots,
                chain=dict(chain), cells=first.cells + second.cells)


WORK = {
    "Diagonalize": diagonalize_work,
    "MODensity": modensity_work,
    "PolyCurvefit": polycurvefit_work,
    "SmoothSG": window_work,
    "SmoothWt": window_work,
    "CubicSplines": cubicsplines_work,
    "CalcSpline": calcspline_work,
    "CubicSplines+CalcSpline": lambda size, counts: joined_work(cubicsplines_work(size, counts),
                                                               calcspline_work(size, counts)),
}


def probe_machine(store_sizes):
    """One run of the probe: name -> value, and store bytes per cycle by size."""
    done = subprocess.run([DRIVER, "--machine"] + [str(s) for s in store_sizes], check=True,
                          capture_output=True, text=True)
    machine, stores = {}, {}
    for line in done.stdout.splitlines():
        fields = line.split()
        if fields[0] == "store_bytes_per_cycle":
            stores[int(fields[1])] = float(fields[2])
        else:
            machine[fields[0]] = float(fields[1])
    machine["stores"] = stores
    return machine


def best_machine(probes):
    """The machine at its best over several probes (a core shared with other
    work runs slower for a while): the highest clock and rates, the lowest
    latencies and cycles an instruction."""
    best = {}
    for name in probes[0]:
        values = [probe[name] for probe in probes]
        if name == "stores":
            best[name] = {size: max(v[size] for v in values) for size in values[0]}
        elif name.endswith(("_latency", "_cycles")):
            best[name] = min(values)
        else:
            best[name] = max(values)
    return best


def bound_parts(work, machine):
    """The seconds of the arithmetic, the chain and the stores at the
    machine's measured figures; the bound is the largest."""
    arithmetic = max(work.muls / (2 * machine["mulpd_per_cycle"]),
                     work.adds / (2 * machine["addpd_per_cycle"]),
                     (work.divides * machine["divpd_cycles"] + work.roots * machine["sqrtpd_cycles"]) / 2)
    chain = sum(count * machine[kind + "_latency"] for kind, count in work.chain.items())
    stores = work.cells * CELL_BYTES / machine["stores"][work.cells * CELL_BYTES]
    return {name: cycles / machine["clock_hz"]
            for name, cycles in (("arithmetic", arithmetic), ("chain", chain), ("stores", stores))}


# ==== Timing ================================================================

def loaded_libraries():
    """The BLAS and LAPACK files mapped into this process."""
    names = set()
    with open("/proc/self/maps") as maps:
        for line in maps:
            path = line.split()[-1]
            if path.startswith("/") and os.path.basename(path).startswith(("libblas", "liblapack", "libopenblas")):
                names.add(path)
    return sorted(names)


def identify_peer(peer):
    """What this process's numpy really runs on, checked against `peer`:
    a line saying so, or SystemExit."""
    import ctypes
    import numpy as np
    import scipy.linalg  # noqa: F401  (maps LAPACK as scipy uses it)

    a = np.random.default_rng(1).uniform(-1, 1, (400, 400))
    seconds = min(timed_calls(lambda: a @ a, 5))
    rate = f"{2 * 400 ** 3 / seconds / 1e9:.1f} GFLOP/s in a 400 x 400 matmul"
    mapped = loaded_libraries()
    openblas = [path for path in mapped if "openblas" in path]
    if peer == "OpenBLAS":
        if not openblas:
            raise SystemExit(f"OpenBLAS was asked for but {', '.join(mapped)} is loaded")
        library = ctypes.CDLL(openblas[0])
        library.openblas_get_config.restype = ctypes.c_char_p
        threads = library.openblas_get_num_threads()
        if threads != 1:
            raise SystemExit(f"OpenBLAS runs {threads} threads")
        return f"{library.openblas_get_config().decode()}, {threads} thread, {rate}"
    blas = [os.path.realpath(path) for path in mapped if "libblas" in path]
    if openblas or not blas or not all(os.path.dirname(path) == PEERS[peer][0] for path in blas):
        raise SystemExit(f"the reference BLAS was asked for but {', '.join(mapped)} is loaded")
    return f"reference BLAS and LAPACK ({', '.join(os.path.basename(path) for path in mapped)}), {rate}"


def timed_calls(call, count):
    """The seconds of each of `count` calls."""
    seconds = []
    for _ in range(count):
        start = time.perf_counter()
        call()
        seconds.append(time.perf_counter() - start)
    return seconds


def serve_peer(peer):
    """A numpy peer's process: answers the parent's requests, one pickled
    tuple each way, until its input ends: ("time", FUNCTION, K) with the
    seconds of K calls, ("answer", FUNCTION) with its answer."""
    import numpy as np
    requests, replies = sys.stdin.buffer, sys.stdout.buffer
    # What the peer prints goes to stderr, never into the replies.
    sys.stdout = sys.stderr
    try:
        reply = ("ok", identify_peer(peer))
    except SystemExit as refusal:
        reply = ("error", str(refusal))
    pickle.dump(reply, replies)
    replies.flush()
    if reply[0] == "error":
        return
    with tempfile.TemporaryDirectory() as folder:
        calls = {case.function: case.theirs for case in cases(folder, np.random.default_rng(SEED))}
        while True:
            try:
                request = pickle.load(requests)
            except EOFError:
                return
            if request[0] == "time":
                pickle.dump(timed_calls(calls[request[1]], request[2]), replies)
            else:
                pickle.dump(calls[request[1]](), replies)
            replies.flush()


class NumpyPeer:
    """A numpy peer's process, alive beside the driver."""

    def __init__(self, peer):
        self.name = peer
        self.process = None
        if not all(os.path.isdir(path) for path in PEERS[peer]):
            self.described = "not installed"
            return
        env = dict(os.environ, LD_LIBRARY_PATH=":".join(PEERS[peer]), OPENBLAS_NUM_THREADS="1")
        self.process = subprocess.Popen([sys.executable, os.path.abspath(__file__), "--serve-peer", peer],
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE, env=env)
        try:
            status, self.described = pickle.load(self.process.stdout)
        except EOFError:
            status, self.described = "error", "failed to start"
        if status != "ok":
            self.close()

    def ask(self, *request):
        pickle.dump(request, self.process.stdin)
        self.process.stdin.flush()
        return pickle.load(self.process.stdout)

    def close(self):
        if self.process is not None:
            try:
                self.process.stdin.close()
            except BrokenPipeError:
                pass
            self.process.wait()
            self.process = None


class Driver:
    """zantiq_compare --serve: ours and the linked C and C++ peers."""

    def __init__(self):
        self.process = subprocess.Popen([DRIVER, "--serve"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        text=True, bufsize=1)

    def send(self, line):
        self.process.stdin.write(line + "\n")
        self.process.stdin.flush()

    def case(self, name, function, arguments):
        """Our counts, our result array's seconds and the peers of the case:
        (index, name, difference, tolerance, measure, note) each."""
        self.send(" ".join(["case", name, function] + arguments))
        first = self.process.stdout.readline().strip()
        if first != "ok":
            raise SystemExit(f"zantiq_compare: {first}")
        counts, peers = {}, []
        for line in iter(self.process.stdout.readline, ""):
            line = line.rstrip("\n")
            if line == "end":
                break
            if line.startswith("peer\t"):
                _, index, peer, difference, tolerance, measure, note = line.split("\t")
                peers.append((index, peer, float(difference), float(tolerance), measure, note))
            else:
                key, value = line.split()
                counts[key] = float(value) if "." in value or "e" in value else int(value)
        return counts, peers

    def answer(self, name):
        import numpy as np
        self.send(f"answer {name}")
        rows = []
        for line in iter(self.process.stdout.readline, ""):
            if line.strip() == "end":
                break
            rows.append([float(cell) for cell in line.split(",")])
        return np.array(rows)

    def time(self, name, who, calls):
        self.send(f"time {name} {who} {calls}")
        return [float(value) for value in self.process.stdout.readline().split()[1:]]

    def close(self):
        try:
            self.send("quit")
            self.process.stdin.close()
        except BrokenPipeError:
            pass
        self.process.wait()


Comparison = collections.namedtuple("Comparison", "function described peer difference tolerance note ours theirs ratios")


def interleave(pairs, rounds, calls, round_seconds):
    """Every pair (ours, a peer) in turn, one round each, `rounds` times over
    (within a round of a pair, the peer first in every other one), so that
    each pair's rounds are spread over the whole run and its ratios see the
    machine's slow moments as well as its quick ones.  A round is `calls`
    calls of each side, or as many more as take `round_seconds` of the
    slower side, found in a first round that is not kept; it keeps the
    fastest call of each side.  Seconds, round by round, ours and the
    peer's, for each pair."""
    counts = []
    for ours, theirs in pairs:
        slower = max(min(ours(calls)), min(theirs(calls)))
        counts.append(max(calls, min(1000, math.ceil(round_seconds / slower))))
    times = [([], []) for _ in pairs]
    for index in range(rounds):
        for (ours, theirs), count, (our_times, their_times) in zip(pairs, counts, times):
            if index % 2 == 0:
                our_times.append(min(ours(count)))
                their_times.append(min(theirs(count)))
            else:
                their_times.append(min(theirs(count)))
                our_times.append(min(ours(count)))
    return times


def spread(ratios):
    """The median of the per-round ratios and their quartiles."""
    import numpy as np
    return tuple(float(value) for value in np.percentile(ratios, [50, 25, 75]))


# The part of 1 within which a ratio reads as even: the two sides' clocks
# and call paths (a numpy function's call from Python alone takes about a
# microsecond) differ by about that much.
EVEN = 0.05


def verdict(ratios):
    """"faster" or "slower" only when the whole interquartile range of the
    per-round ratios lies beyond 1 - EVEN or 1 + EVEN, else "even/unclear"."""
    median, low, high = spread(ratios)
    if high < 1 - EVEN:
        return "faster"
    if low > 1 + EVEN:
        return "slower"
    return "even/unclear"


def pin(cpu):
    """Pins this process, and so every child, to one CPU: `cpu`, or the last allowed."""
    allowed = sorted(os.sched_getaffinity(0))
    chosen = allowed[-1] if cpu is None else cpu
    os.sched_setaffinity(0, {chosen})
    return chosen


def micro(seconds):
    return f"{seconds * 1e6:.1f}" if seconds is not None else "-"


def run(options):
    import numpy as np
    cpu = pin(options.cpu)
    numpy_peers = [NumpyPeer(peer) for peer in PEERS]
    driver = Driver()
    comparisons, timed, counts_of, works = [], [], {}, {}
    try:
        for peer in numpy_peers:
            print(f"numpy over {peer.name}: {peer.described}")
        with tempfile.TemporaryDirectory() as folder:
            for index, case in enumerate(cases(folder, np.random.default_rng(SEED))):
                name = f"c{index}"
                counts, c_peers = driver.case(name, case.function, case.arguments)
                counts_of[case.function] = counts
                works[case.function] = WORK[case.function](case.sizes, counts)
                answer = driver.answer(name)

                def ours(calls, name=name):
                    return driver.time(name, "ours", calls)

                contenders = []
                for peer in numpy_peers:
                    if peer.process is None:
                        continue
                    difference = float(case.compare(answer, peer.ask("answer", case.function)))
                    contenders.append((f"{THEIRS[case.function]} ({peer.name})", difference, TOLERANCE[case.function], "",
                                       lambda calls, peer=peer, function=case.function: peer.ask("time", function, calls)))
                for index_text, peer_name, difference, tolerance, _, note in c_peers:
                    contenders.append((peer_name, difference, tolerance, note,
                                       lambda calls, who=index_text, name=name: driver.time(name, who, calls)))
                for peer_name, difference, tolerance, note, theirs in contenders:
                    # A peer whose answer is not ours is not timed.
                    agrees = difference <= tolerance
                    comparisons.append(Comparison(case.function, case.described, peer_name, difference, tolerance,
                                                  note, None, None, None))
                    if agrees:
                        timed.append((len(comparisons) - 1, ours, theirs))
            for (index, _, _), (our_times, their_times) in zip(
                    timed, interleave([(ours, theirs) for _, ours, theirs in timed], options.rounds, options.calls,
                                  options.round_ms / 1000)):
                comparisons[index] = comparisons[index]._replace(
                    ours=our_times, theirs=their_times, ratios=[a / b for a, b in zip(our_times, their_times)])
        store_sizes = sorted({work.cells * CELL_BYTES for work in works.values()})
        machine = best_machine([probe_machine(store_sizes) for _ in range(5)])
    finally:
        driver.close()
        for peer in numpy_peers:
            peer.close()
    report(options, cpu, machine, comparisons, counts_of, works)


def report(options, cpu, machine, comparisons, counts_of, works):
    import numpy as np
    print(f"CPU {cpu}: clock {machine['clock_hz'] / 1e9:.2f} GHz; per cycle {machine['mulpd_per_cycle']:.2f} mulpd, "
          f"{machine['addpd_per_cycle']:.2f} addpd ({machine['mixed_per_cycle']:.2f} side by side); latency in "
          f"cycles: add {machine['add_latency']:.1f}, mul {machine['mul_latency']:.1f}, "
          f"div {machine['div_latency']:.1f}, sqrt {machine['sqrt_latency']:.1f}; divpd every "
          f"{machine['divpd_cycles']:.1f}, sqrtpd every {machine['sqrtpd_cycles']:.1f} cycles; stores "
          f"{min(machine['stores'].values()):.1f} bytes a cycle.")
    print(f"{options.rounds} rounds a pair, interleaved, each of at least {options.calls} calls a side and "
          f"{options.round_ms:g} ms of the slower side's, the fastest call kept; medians in microseconds; "
          "ratio = ours / peer, per round.")
    print(f"{'function':<25}{'peer':<40}{'ours':>9}{'peer':>9}{'ratio':>8}{'quartiles':>14}  {'verdict':<14}"
          f"{'|diff|':>9}  note")
    for c in comparisons:
        if c.ratios is None:
            print(f"{c.function:<25}{c.peer:<40}{'':>40}  {'disagrees':<14}{c.difference:>9.1e}  "
                  f"(at most {c.tolerance:.0e}) {c.note}")
            continue
        median, low, high = spread(c.ratios)
        print(f"{c.function:<25}{c.peer:<40}{micro(np.median(c.ours)):>9}{micro(np.median(c.theirs)):>9}"
              f"{median:>8.2f}{f'{low:.2f}-{high:.2f}':>14}  {verdict(c.ratios):<14}{c.difference:>9.1e}  {c.note}")

    print("\nThe bound of each function and its parts, our median time over all its rounds, and our result "
          "array alone (taken, checked and released at the answer's shape), microseconds:")
    print(f"{'function':<25}{'ours':>9}{'bound':>9}{'by':>12}{'ours/bound':>12}{'arithmetic':>12}{'chain':>9}"
          f"{'stores':>9}{'result array':>14}  counted")
    for function, work in works.items():
        parts = bound_parts(work, machine)
        by = max(parts, key=parts.get)
        ours = [t for c in comparisons if c.function == function and c.ours for t in c.ours]
        mine = float(np.median(ours)) if ours else None
        counts = counts_of[function]
        counted = ", ".join(f"{value} {name}" for name, value in counts.items() if name != "result_seconds")
        print(f"{function:<25}{micro(mine):>9}{micro(parts[by]):>9}{by:>12}"
              f"{(f'{mine / parts[by]:.1f}' if mine else '-'):>12}{micro(parts['arithmetic']):>12}"
              f"{micro(parts['chain']):>9}{micro(parts['stores']):>9}{micro(counts.get('result_seconds')):>14}  {counted}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--rounds", type=int, default=151, help="rounds of each side against each peer (default 151)")
    parser.add_argument("--calls", type=int, default=3, help="calls of each side in a round, at least (default 3)")
    parser.add_argument("--round-ms", type=float, default=1.0,
                        help="milliseconds of the slower side's calls in a round, at least (default 1)")
    parser.add_argument("--cpu", type=int, help="the CPU to pin every process to (default: the last allowed)")
    parser.add_argument("--serve-peer", help=argparse.SUPPRESS)
    options = parser.parse_args()
    if options.serve_peer:
        serve_peer(options.serve_peer)
        return
    set_up()
    build_driver()
    run(options)


if __name__ == "__main__":
    main()
