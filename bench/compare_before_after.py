#!/usr/bin/env python3
"""Runs two builds of bench_compare_qt in alternating order and prints, for each case, the median
of the ratios each build reported (with their range), so that a change is measured before and
after in one run on one machine.

    bench/compare_before_after.py <before binary> <after binary> [runs [rounds [filter]]]
"""
import collections
import re
import statistics
import subprocess
import sys


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    binaries = {"before": sys.argv[1], "after": sys.argv[2]}
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 6
    rounds = sys.argv[4] if len(sys.argv) > 4 else "15"
    extra = sys.argv[5:6]  # the cases whose name holds it, as bench_compare_qt takes it
    ratios = {name: collections.defaultdict(list) for name in binaries}
    cases = []
    for run in range(runs):
        order = ["before", "after"] if run % 2 == 0 else ["after", "before"]
        for name in order:
            out = subprocess.run([binaries[name], rounds] + extra, capture_output=True, text=True).stdout
            for line in out.splitlines():
                match = re.match(r"^(.{44}) (.{28}) +([0-9.]+)x", line)
                if not match:
                    continue
                case = (match.group(1).strip(), match.group(2).strip())
                if case not in cases:
                    cases.append(case)
                ratios[name][case].append(float(match.group(3)))

    def summary(values):
        if not values:
            return "-"
        return f"{statistics.median(values):.2f} ({min(values):.2f}-{max(values):.2f})"

    print(f"{'case':44} {'against':28} {'before':>16} {'after':>16}")
    for case in cases:
        print(f"{case[0]:44} {case[1]:28} {summary(ratios['before'][case]):>16} "
              f"{summary(ratios['after'][case]):>16}")


if __name__ == "__main__":
    main()
