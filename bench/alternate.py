#!/usr/bin/env python3
"""Runs two commands alternately and prints their times side by side.

    alternate.py --title TEXT --runs N [--prepare SHELL] [--target KIND:RATIO ...]
                 --a LABEL COMMAND --b LABEL COMMAND

COMMAND is split like a shell line but run without a shell; its output is
thrown away. SHELL (run with bash before every timed run, not timed) readies
the next run, e.g. removes a copy's destination. Wall time is measured
around the process, CPU time (user + system, the process and its threads)
comes from the kernel's account of the child. Peak memory (the largest
resident set) is taken in runs of their own under /usr/bin/time: a child of
this script would report this script's own memory as its peak, as the
kernel counts the memory a process had before it started the command.
After one warm-up run of each, the two run alternately N times; printed
are the min, median and max of each, and of the ratio A/B over the
alternating pairs. A target KIND:RATIO (KIND wall, cpu or memory)
is met when the median of the pairs' ratios is at most RATIO.
Exits 1 when a command fails.
"""
import argparse
import os
import shlex
import statistics
import subprocess
import sys
import tempfile
import time


def run(command, prepare):
    if prepare:
        subprocess.run(["bash", "-c", prepare], check=True)
    start = time.perf_counter()
    child = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.perf_counter() - start
    code = os.waitstatus_to_exitcode(status)
    if code not in (0, 1):  # grep and rg say 1 for "nothing found"
        sys.exit("%s failed with %d" % (" ".join(command), code))
    return wall, usage.ru_utime + usage.ru_stime


def peak_memory(command, prepare):
    """The command's largest resident set in MB, as /usr/bin/time reports it."""
    if prepare:
        subprocess.run(["bash", "-c", prepare], check=True)
    with tempfile.NamedTemporaryFile("r") as report:
        subprocess.run(["/usr/bin/time", "-f", "%M", "-o", report.name] + command,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return int(report.read().split()[-1]) / 1024.0


def spread(values, unit=""):
    return "min %.3f%s med %.3f%s max %.3f%s" % (min(values), unit, statistics.median(values), unit, max(values), unit)


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--title", required=True)
    p.add_argument("--runs", type=int, default=7)
    p.add_argument("--prepare", default="")
    p.add_argument("--target", action="append", default=[])
    p.add_argument("--a", nargs=2, required=True, metavar=("LABEL", "COMMAND"))
    p.add_argument("--b", nargs=2, required=True, metavar=("LABEL", "COMMAND"))
    args = p.parse_args()
    (label_a, a), (label_b, b) = (args.a[0], shlex.split(args.a[1])), (args.b[0], shlex.split(args.b[1]))
    run(a, args.prepare)
    run(b, args.prepare)
    times = {label_a: [], label_b: []}
    for _ in range(args.runs):
        times[label_a].append(run(a, args.prepare))
        times[label_b].append(run(b, args.prepare))
    figures = {label: {"wall": [w for w, _ in times[label]], "cpu": [c for _, c in times[label]], "memory": []}
               for label in times}
    for _ in range(3):
        for label, command in ((label_a, a), (label_b, b)):
            figures[label]["memory"].append(peak_memory(command, args.prepare))
    print("%s: %d alternating runs (memory: 3)" % (args.title, args.runs))
    width = max(len(label_a), len(label_b))
    kinds = (("wall", " s"), ("cpu", " s"), ("memory", " MB"))
    for label in (label_a, label_b):
        print("  %-*s  %s" % (width, label, "   ".join("%s %s" % (kind, spread(figures[label][kind], unit))
                                                    for kind, unit in kinds)))
    ratios = {kind: [x / y for x, y in zip(figures[label_a][kind], figures[label_b][kind]) if y > 0]
              for kind, _ in kinds}
    print("  ratio %s / %s   %s" % (label_a, label_b, "   ".join("%s %s" % (kind, spread(ratios[kind], "x"))
                                                             for kind, _ in kinds)))
    for target in args.target:
        kind, limit = target.split(":")
        median = statistics.median(ratios[kind])
        print("  target %s <= %.2fx: median %.2fx, %s" % (kind, float(limit), median,
                                                        "met" if median <= float(limit) else "NOT met"))


if __name__ == "__main__":
    main()
