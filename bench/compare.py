#!/usr/bin/python3
"""Times each worksheet function of Zantiq at its largest allowed input beside
its numpy or scipy counterpart on the same input, once over Debian's reference
BLAS and LAPACK and once over OpenBLAS, and sets each time beside the
function's bound on this machine.

    python3 bench/compare.py [--repeats N] [--cpu CPU]

Per function it prints our time, each peer's, ours over the faster peer, the
bound, ours over the bound, the largest difference between our answer and a
peer's, and whether the goal is met: at least as fast as the faster peer and
within 2x of the bound (Diagonalize: within 3x of OpenBLAS's eigh).

Set-up: installs Debian's python3-numpy, python3-scipy and
libopenblas0-pthread when they are missing (as root), leaving the machine's
choice of BLAS and LAPACK as it was, and builds the timing driver
build/bin/zantiq_compare.  Everything runs pinned to one CPU, each peer in a
process of its own whose dynamic loader is pointed at that peer's libraries,
on one thread.  Times are the best of N calls, on every side.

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

# Our functions run on one thread; so do numpy's and scipy's here.
for variable in ("OPENBLAS_NUM_THREADS", "OMP_NUM_THREADS", "MKL_NUM_THREADS"):
    os.environ.setdefault(variable, "1")

import collections
import pickle
import subprocess
import sys
import sysconfig
import tempfile
import timeit

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.path.join(ROOT, "build")
DRIVER = os.path.join(BUILD, "bin", "zantiq_compare")
LIBRARIES = os.path.join("/usr/lib", sysconfig.get_config_var("MULTIARCH") or "x86_64-linux-gnu")
CELL_BYTES = 24  # one XLOPER of the 64-bit host

# The peers: the folders their process loads libblas.so.3 and liblapack.so.3 from.
PEERS = {
    "reference": [os.path.join(LIBRARIES, "blas"), os.path.join(LIBRARIES, "lapack")],
    "OpenBLAS": [os.path.join(LIBRARIES, "openblas-pthread")],
}
OPENBLAS_PACKAGE = "libopenblas0-pthread"


# ==== Set-up ================================================================

def apt_install(packages):
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    subprocess.run(["apt-get", "update", "-qq"], check=True, env=env)
    subprocess.run(["apt-get", "install", "-y", "-qq", "--no-install-recommends"] + packages,
                   check=True, env=env)


def alternative(name):
    """The file the alternative `name` points at now, or None."""
    done = subprocess.run(["update-alternatives", "--query", name], capture_output=True, text=True)
    for line in done.stdout.splitlines():
        if line.startswith("Value:"):
            return line.split(None, 1)[1].strip()
    return None


def install_openblas():
    """Installs OpenBLAS when missing and root.  Its package makes itself the
    machine's BLAS and LAPACK; they are set back to what they were."""
    if os.path.exists(os.path.join(PEERS["OpenBLAS"][0], "libblas.so.3")) or os.geteuid() != 0:
        return
    arch = os.path.basename(LIBRARIES)
    names = [f"libblas.so.3-{arch}", f"liblapack.so.3-{arch}"]
    before = {name: alternative(name) for name in names}
    apt_install([OPENBLAS_PACKAGE])
    for name, value in before.items():
        if value is not None and alternative(name) != value:
            subprocess.run(["update-alternatives", "--quiet", "--set", name, value], check=True)


def set_up():
    try:
        import numpy  # noqa: F401
        import scipy  # noqa: F401
    except ImportError:
        if os.environ.get("ZANTIQ_COMPARE_REEXEC"):
            sys.exit("numpy and scipy are still missing after installing them")
        if os.geteuid() != 0:
            sys.exit("please install python3-numpy and python3-scipy (apt-get install python3-numpy python3-scipy)")
        apt_install(["python3-numpy", "python3-scipy"])
        os.environ["ZANTIQ_COMPARE_REEXEC"] = "1"
        os.execv("/usr/bin/python3", ["/usr/bin/python3"] + sys.argv)
    install_openblas()


def build_driver():
    subprocess.run(["bash", os.path.join(ROOT, "scripts", "setup.sh")], check=True)
    subprocess.run(["cmake", "-S", ROOT, "-B", BUILD, "-DCMAKE_BUILD_TYPE=RelWithDebInfo"],
                   check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", BUILD, "-j", str(min(8, os.cpu_count() or 2)), "--target", "zantiq_compare"],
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


SEED = 20261220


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


WORK = {
    "Diagonalize": diagonalize_work,
    "MODensity": modensity_work,
    "PolyCurvefit": polycurvefit_work,
    "SmoothSG": window_work,
    "SmoothWt": window_work,
    "CubicSplines": cubicsplines_work,
    "CalcSpline": calcspline_work,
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

def run_ours(function, repeats, arguments):
    """Our best time of one call, the driver's work counts, and the answer as a 2-d array."""
    import numpy as np
    done = subprocess.run([DRIVER, function, str(repeats)] + arguments, check=True,
                          capture_output=True, text=True)
    lines = done.stdout.strip().splitlines()
    seconds = float(lines[0].split()[1])
    counts = {}
    rows = lines[1:]
    while rows and " " in rows[0]:
        name, value = rows.pop(0).split()
        counts[name] = float(value) if "." in value or "e" in value else int(value)
    answer = np.array([[float(cell) if not cell.startswith("#") else np.nan for cell in line.split(",")]
                       for line in rows])
    return seconds, counts, answer


def best_time(call, repeats):
    return min(timeit.repeat(call, number=1, repeat=repeats))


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
    seconds = best_time(lambda: a @ a, 5)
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


def run_peer(peer, repeats, output):
    """The peer's half, in its own process: its library, its times and answers."""
    import numpy as np
    described = identify_peer(peer)
    times, answers = {}, {}
    with tempfile.TemporaryDirectory() as folder:
        for case in cases(folder, np.random.default_rng(SEED)):
            times[case.function] = best_time(case.theirs, repeats)
            answers[case.function] = case.theirs()
    with open(output, "wb") as out:
        pickle.dump({"described": described, "times": times, "answers": answers}, out)


def time_peer(peer, repeats, folder):
    """The peer's results from a child process whose loader finds that peer's
    libraries first, or the reason there are none."""
    if not all(os.path.isdir(path) for path in PEERS[peer]):
        return None, f"not installed ({OPENBLAS_PACKAGE})" if peer == "OpenBLAS" else "not installed"
    output = os.path.join(folder, peer + ".pickle")
    env = dict(os.environ, LD_LIBRARY_PATH=":".join(PEERS[peer]), OPENBLAS_NUM_THREADS="1")
    done = subprocess.run([sys.executable, os.path.abspath(__file__), "--peer", peer, "--repeats", str(repeats),
                           "--output", output], env=env, capture_output=True, text=True)
    if done.returncode != 0:
        return None, done.stderr.strip().splitlines()[-1] if done.stderr.strip() else "failed"
    with open(output, "rb") as results:
        return pickle.load(results), None


def pin(cpu):
    """Pins this process, and so every child, to one CPU: `cpu`, or the last allowed."""
    allowed = sorted(os.sched_getaffinity(0))
    chosen = allowed[-1] if cpu is None else cpu
    os.sched_setaffinity(0, {chosen})
    return chosen


def goal(function, ours, peers, bound_seconds):
    """The goal's verdict: met, or what is missing."""
    if function == "Diagonalize":
        openblas = peers.get("OpenBLAS")
        if openblas is None:
            return "no OpenBLAS"
        return "met" if ours <= 3 * openblas else "over 3x OpenBLAS"
    missing = []
    if peers and ours > min(peers.values()):
        missing.append("slower than peer")
    if ours > 2 * bound_seconds:
        missing.append("over 2x bound")
    return "; ".join(missing) or "met"


def micro(seconds):
    return f"{seconds * 1e6:.1f}" if seconds is not None else "-"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--repeats", type=int, default=50)
    parser.add_argument("--cpu", type=int, help="the CPU to pin every process to (default: the last allowed)")
    parser.add_argument("--peer", help=argparse.SUPPRESS)
    parser.add_argument("--output", help=argparse.SUPPRESS)
    options = parser.parse_args()
    if options.peer:
        run_peer(options.peer, options.repeats, options.output)
        return
    set_up()
    import numpy as np
    build_driver()
    cpu = pin(options.cpu)

    with tempfile.TemporaryDirectory() as folder:
        peers = {}
        for peer in PEERS:
            results, reason = time_peer(peer, options.repeats, folder)
            peers[peer] = results
            print(f"{peer}: {results['described'] if results else reason}")
        all_cases = list(cases(folder, np.random.default_rng(SEED)))
        ours = {case.function: run_ours(case.function, options.repeats, case.arguments) for case in all_cases}
        works = {case.function: WORK[case.function](case.sizes, ours[case.function][1]) for case in all_cases}
        store_sizes = sorted({work.cells * CELL_BYTES for work in works.values()})
        machine = best_machine([probe_machine(store_sizes) for _ in range(5)])

    print(f"CPU {cpu}: clock {machine['clock_hz'] / 1e9:.2f} GHz; per cycle {machine['mulpd_per_cycle']:.2f} mulpd, "
          f"{machine['addpd_per_cycle']:.2f} addpd ({machine['mixed_per_cycle']:.2f} side by side); latency in "
          f"cycles: add {machine['add_latency']:.1f}, mul {machine['mul_latency']:.1f}, "
          f"div {machine['div_latency']:.1f}, sqrt {machine['sqrt_latency']:.1f}; divpd every "
          f"{machine['divpd_cycles']:.1f}, sqrtpd every {machine['sqrtpd_cycles']:.1f} cycles; stores "
          f"{min(machine['stores'].values()):.1f} bytes a cycle. Best of {options.repeats} calls, microseconds.")
    header = (f"{'function':<14}{'input':<24}{'ours':>9}{'reference':>11}{'OpenBLAS':>10}{'ours/best':>11}"
              f"{'bound':>8}{'by':>12}{'ours/bound':>12}{'max |diff|':>12}  goal")
    print(header)
    for case in all_cases:
        seconds, counts, answer = ours[case.function]
        times = {peer: results["times"][case.function] for peer, results in peers.items() if results}
        differences = [case.compare(answer, results["answers"][case.function])
                       for results in peers.values() if results]
        parts = bound_parts(works[case.function], machine)
        reason = max(parts, key=parts.get)
        bound_seconds = parts[reason]

        best = min(times.values()) if times else None
        print(f"{case.function:<14}{case.described:<24}{micro(seconds):>9}{micro(times.get('reference')):>11}"
              f"{micro(times.get('OpenBLAS')):>10}{(f'{seconds / best:.2f}' if best else '-'):>11}"
              f"{micro(bound_seconds):>8}{reason:>12}{seconds / bound_seconds:>12.1f}"
              f"{(f'{max(differences):.1e}' if differences else '-'):>12}  "
              f"{goal(case.function, seconds, times, bound_seconds)}")
    print("\nThe bound's parts, and our result array alone (taken, checked and released at the answer's "
          "shape), microseconds:")
    print(f"{'function':<14}{'arithmetic':>12}{'chain':>9}{'stores':>9}{'result array':>14}  counted")
    for case in all_cases:
        parts = bound_parts(works[case.function], machine)
        counts = ours[case.function][1]
        counted = ", ".join(f"{value} {name}" for name, value in counts.items() if name != "result_seconds")
        print(f"{case.function:<14}{micro(parts['arithmetic']):>12}{micro(parts['chain']):>9}"
              f"{micro(parts['stores']):>9}{micro(counts.get('result_seconds')):>14}  {counted}")


if __name__ == "__main__":
    main()
