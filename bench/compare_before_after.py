#!/usr/bin/env python3
"""Runs two builds of a benchmark in alternating order, so that a change is measured before and
after in one run on one machine.

    bench/compare_before_after.py <before binary> <after binary> [runs [rounds [filter]]]

runs bench_compare_qt (or a program with its output) and prints, for each case, the median of the
ratios each build reported (with their range).

    bench/compare_before_after.py --gbench <before binary> <after binary> [runs [filter [min time]]]

runs a Google Benchmark program (one of bench/) and prints, for each case, the median time per
iteration of each build (with its range), the ratio of the medians, and the median of each counter.
"""
import collections
import json
import re
import statistics
import subprocess
import sys


def summary(values, digits=2):
    if not values:
        return "-"
    return f"{statistics.median(values):.{digits}f} ({min(values):.{digits}f}-{max(values):.{digits}f})"


def compare_qt(binaries, args):
    runs = int(args[0]) if len(args) > 0 else 6
    rounds = args[1] if len(args) > 1 else "15"
    extra = args[2:3]  # the cases whose name holds it, as bench_compare_qt takes it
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

    print(f"{'case':44} {'against':28} {'before':>16} {'after':>16}")
    for case in cases:
        print(f"{case[0]:44} {case[1]:28} {summary(ratios['before'][case]):>16} "
              f"{summary(ratios['after'][case]):>16}")


# Google Benchmark's time units, in milliseconds.
UNIT_MS = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}
# What a case reports besides its time; everything else that is a number is a counter.
NOT_COUNTERS = {"iterations", "real_time", "cpu_time", "repetitions", "repetition_index", "threads",
                "family_index", "per_family_instance_index"}


def compare_gbench(binaries, args):
    runs = int(args[0]) if len(args) > 0 else 6
    filter_ = args[1] if len(args) > 1 else ""
    min_time = args[2] if len(args) > 2 else "1"
    times = {name: collections.defaultdict(list) for name in binaries}
    counters = {name: collections.defaultdict(lambda: collections.defaultdict(list)) for name in binaries}
    cases = []
    for run in range(runs):
        order = ["before", "after"] if run % 2 == 0 else ["after", "before"]
        for name in order:
            command = [binaries[name], "--benchmark_format=json", f"--benchmark_min_time={min_time}"]
            if filter_:
                command.append(f"--benchmark_filter={filter_}")
            out = subprocess.run(command, capture_output=True, text=True).stdout
            for case in json.loads(out)["benchmarks"]:
                if case.get("run_type") == "aggregate" or case.get("error_occurred"):
                    continue
                label = case["name"]
                if label not in cases:
                    cases.append(label)
                times[name][label].append(case["real_time"] * UNIT_MS[case.get("time_unit", "ns")])
                for key, value in case.items():
                    if key not in NOT_COUNTERS and isinstance(value, (int, float)) \
                            and not isinstance(value, bool):
                        counters[name][label][key].append(float(value))

    print(f"{'case (ms per iteration)':44} {'before':>24} {'after':>24} {'ratio':>8}")
    for label in cases:
        before, after = times["before"][label], times["after"][label]
        ratio = statistics.median(before) / statistics.median(after) if before and after else float("nan")
        print(f"{label:44} {summary(before, 3):>24} {summary(after, 3):>24} {ratio:>7.1f}x")
        keys = list(counters["before"][label]) + [k for k in counters["after"][label]
                                                  if k not in counters["before"][label]]
        for key in keys:
            print(f"  {key:42} {summary(counters['before'][label][key], 3):>24} "
                  f"{summary(counters['after'][label][key], 3):>24}")


def main():
    args = sys.argv[1:]
    gbench = bool(args) and args[0] == "--gbench"
    if gbench:
        args = args[1:]
    if len(args) < 2:
        sys.exit(__doc__)
    binaries = {"before": args[0], "after": args[1]}
    (compare_gbench if gbench else compare_qt)(binaries, args[2:])


if __name__ == "__main__":
    main()
