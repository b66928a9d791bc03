#!/usr/bin/python3
"""Times each worksheet function of Zantiq at its largest allowed input beside
its numpy or scipy counterpart on the same input, and prints, for each, our
time, theirs, the ratio and the largest difference between the two answers.

    python3 bench/compare.py [--repeats N]

Set-up: installs Debian's python3-numpy and python3-scipy when they are
missing (as root), and builds the timing driver build/bin/zantiq_compare.
Times are the best of N calls, on both sides.
"""
import argparse
import os

# Our functions run on one thread; so do numpy's and scipy's here.
for variable in ("OPENBLAS_NUM_THREADS", "OMP_NUM_THREADS", "MKL_NUM_THREADS"):
    os.environ.setdefault(variable, "1")

import subprocess
import sys
import tempfile
import timeit

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.path.join(ROOT, "build")
DRIVER = os.path.join(BUILD, "bin", "zantiq_compare")


def set_up():
    try:
        import numpy  # noqa: F401
        import scipy  # noqa: F401
        return
    except ImportError:
        pass
    if os.environ.get("ZANTIQ_COMPARE_REEXEC"):
        sys.exit("numpy and scipy are still missing after installing them")
    if os.geteuid() != 0:
        sys.exit("please install python3-numpy and python3-scipy (apt-get install python3-numpy python3-scipy)")
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    subprocess.run(["apt-get", "update", "-qq"], check=True, env=env)
    subprocess.run(["apt-get", "install", "-y", "-qq", "--no-install-recommends",
                    "python3-numpy", "python3-scipy"], check=True, env=env)
    os.environ["ZANTIQ_COMPARE_REEXEC"] = "1"
    os.execv("/usr/bin/python3", ["/usr/bin/python3"] + sys.argv)


def build_driver():
    subprocess.run(["bash", os.path.join(ROOT, "scripts", "setup.sh")], check=True)
    subprocess.run(["cmake", "-S", ROOT, "-B", BUILD, "-DCMAKE_BUILD_TYPE=RelWithDebInfo"],
                   check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", BUILD, "-j", str(os.cpu_count() or 2), "--target", "zantiq_compare"],
                   check=True, stdout=subprocess.DEVNULL)


def write_csv(folder, name, rows):
    path = os.path.join(folder, name + ".csv")
    with open(path, "w") as out:
        for row in rows:
            out.write(",".join(repr(float(v)) for v in row) + "\n")
    return path


def run_ours(function, repeats, arguments):
    """Our best time of one call and the answer as a 2-d array."""
    import numpy as np
    done = subprocess.run([DRIVER, function, str(repeats)] + arguments, check=True,
                          capture_output=True, text=True)
    lines = done.stdout.strip().splitlines()
    seconds = float(lines[0].split()[1])
    answer = np.array([[float(cell) if not cell.startswith("#") else np.nan for cell in line.split(",")]
                       for line in lines[1:]])
    return seconds, answer


def best_time(call, repeats):
    return min(timeit.repeat(call, number=1, repeat=repeats))


def cases(folder, rng):
    """(function, input, driver arguments, their call, compare(our answer, their answer))."""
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

    yield ("Diagonalize", "80 x 80", [write_csv(folder, "sym", a)],
           lambda: np.linalg.eigh(a), compare_eigen)

    # MODensity, 80 orbitals: P = C diag(N) C^T.
    coefficients = np.linalg.eigh(a)[1]
    occupancy = np.where(np.arange(80) < 40, 2.0, 0.0)
    yield ("MODensity", "80 x 80",
           [write_csv(folder, "coef", coefficients), write_csv(folder, "occ", [occupancy])],
           lambda: (coefficients * occupancy) @ coefficients.T,
           lambda ours, theirs: np.max(np.abs(ours - theirs)))

    # PolyCurvefit, 2184 points, order 10: the fitted values.
    x = np.linspace(-1, 1, 2184)
    y = np.cos(3 * x) + rng.normal(0, 0.01, x.size)
    yield ("PolyCurvefit", "2184 points, order 10",
           [write_csv(folder, "px", x[:, None]), write_csv(folder, "py", y[:, None]), "10"],
           lambda: np.polyval(np.polyfit(x, y, 10), x),
           lambda ours, theirs: np.max(np.abs(ours[:, 0] - theirs)))

    # SmoothSG, 6552 points, 7-point window, smoothing: the points with a full window.
    data = np.sin(np.linspace(0, 20, 6552)) + rng.normal(0, 0.1, 6552)
    yield ("SmoothSG", "6552 points, window 7",
           [write_csv(folder, "sg", data[:, None]), "2", "0"],
           lambda: scipy.signal.savgol_filter(data, 7, 2),
           lambda ours, theirs: np.max(np.abs(ours[3:-3, 0] - theirs[3:-3])))

    # SmoothWt, 6552 points, weights 1 2 3 2 1: a plain convolution.
    weights = np.array([1.0, 2.0, 3.0, 2.0, 1.0])
    yield ("SmoothWt", "6552 points, 5 weights",
           [write_csv(folder, "wt", data[:, None]), write_csv(folder, "w", [weights])],
           lambda: np.convolve(data, weights[::-1], "valid") / weights.sum(),
           lambda ours, theirs: np.max(np.abs(ours[2:-2, 0] - theirs)))

    # CubicSplines, 1639 points: a, b, c, d of every interval.
    knots = np.sort(rng.uniform(0, 100, 1639))
    heights = np.sin(knots / 7)
    yield ("CubicSplines", "1639 points",
           [write_csv(folder, "kx", knots[:, None]), write_csv(folder, "ky", heights[:, None])],
           lambda: scipy.interpolate.CubicSpline(knots, heights, bc_type="natural").c,
           lambda ours, theirs: np.max(np.abs(ours - theirs[::-1].T)))

    # CalcSpline, 6552 x values on those knots.
    spline = scipy.interpolate.CubicSpline(knots, heights, bc_type="natural")
    xcalc = np.sort(rng.uniform(knots[0], knots[-1], 6552))
    yield ("CalcSpline", "1639 knots, 6552 x",
           [write_csv(folder, "kx", knots[:, None]), write_csv(folder, "coef4", spline.c[::-1].T),
            write_csv(folder, "xc", xcalc[:, None])],
           lambda: spline(xcalc),
           lambda ours, theirs: np.max(np.abs(ours[:, 0] - theirs)))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--repeats", type=int, default=50)
    options = parser.parse_args()
    set_up()
    import numpy as np
    build_driver()
    rng = np.random.default_rng(20261220)
    print(f"{'function':<14}{'input':<24}{'ours (us)':>12}{'numpy/scipy (us)':>18}{'ratio':>8}{'max |diff|':>12}")
    with tempfile.TemporaryDirectory() as folder:
        for function, described, arguments, theirs, compare in cases(folder, rng):
            try:
                ours_seconds, ours_answer = run_ours(function, options.repeats, arguments)
            except subprocess.CalledProcessError as failure:
                print(f"{function:<14}{described:<24}  not measured: {failure.stderr.strip()}")
                continue
            their_seconds = best_time(theirs, options.repeats)
            difference = compare(ours_answer, theirs())
            print(f"{function:<14}{described:<24}{ours_seconds * 1e6:>12.1f}"
                  f"{their_seconds * 1e6:>18.1f}{ours_seconds / their_seconds:>8.2f}{difference:>12.2e}")


if __name__ == "__main__":
    main()
