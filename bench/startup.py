#!/usr/bin/env python3
"""The start-up of `zantiq` beside /bin/true, in paired runs.

Each run of a zantiq command is followed by one of /bin/true; the ratio of
the two wall times is taken per pair and the median of the ratios printed
with its quartiles, so that both sides of every ratio come from the same
moment of a shared machine.

    python3 bench/startup.py [--runs N] [--zantiq build/bin/zantiq]
"""
import argparse
import statistics
import subprocess
import time

COMMANDS = {
    "call Diagonalize": ["call", "Diagonalize", "2,1;1,2"],
    "registrations": ["registrations"],
}


def wall(argv):
    start = time.perf_counter()
    subprocess.run(argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    return time.perf_counter() - start


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runs", type=int, default=101)
    parser.add_argument("--zantiq", default="build/bin/zantiq")
    args = parser.parse_args()
    print(f"{'command':<18} {'zantiq ms':>9} {'true ms':>8} {'ratio':>6} {'q1':>6} {'q3':>6}")
    for name, arguments in COMMANDS.items():
        ours, true, ratios = [], [], []
        wall([args.zantiq, *arguments])  # page cache and loader cache warm
        for _ in range(args.runs):
            a = wall([args.zantiq, *arguments])
            b = wall(["/bin/true"])
            ours.append(a)
            true.append(b)
            ratios.append(a / b)
        q1, median, q3 = statistics.quantiles(ratios, n=4)
        print(f"{name:<18} {statistics.median(ours) * 1e3:9.2f} {statistics.median(true) * 1e3:8.2f} "
              f"{median:6.2f} {q1:6.2f} {q3:6.2f}")


if __name__ == "__main__":
    main()
