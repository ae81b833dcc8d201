#!/usr/bin/env python3
"""Times commands over repeated runs and prints their medians and peak memory.

    timing.py REPS JOB [JOB ...]      JOB = NAME@DIR@COMMAND LINE

Each command runs once as a warm-up, then REPS times, the jobs taking turns so that a change in the
machine's load touches all of them alike. Standard input is empty; standard output and error are
dropped. For every job one line is printed:

    NAME MEDIAN_S MIN_S MAX_S PEAK_RSS_KB

with the wall-clock times in seconds and the largest resident set of any of its runs (of the command
and the processes it waited for), as the kernel reports it to wait4. A run that ends with a non-zero
exit code stops the measurement with exit code 1.
"""

import os
import shlex
import statistics
import subprocess
import sys
import time


def run_once(directory, argv):
    start = time.perf_counter()
    proc = subprocess.Popen(argv, cwd=directory, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(proc.pid, 0)
    elapsed = time.perf_counter() - start
    proc.returncode = os.waitstatus_to_exitcode(status)
    return elapsed, usage.ru_maxrss, proc.returncode


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    reps = int(sys.argv[1])
    jobs = []
    for spec in sys.argv[2:]:
        name, directory, command = spec.split("@", 2)
        jobs.append((name, directory, shlex.split(command)))
    times = {name: [] for name, _, _ in jobs}
    peak = {name: 0 for name, _, _ in jobs}
    for round_no in range(reps + 1):
        for name, directory, argv in jobs:
            elapsed, rss, code = run_once(directory, argv)
            if code != 0:
                print("%s: exit code %d from: %s (in %s)" % (name, code, shlex.join(argv), directory),
                      file=sys.stderr)
                sys.exit(1)
            peak[name] = max(peak[name], rss)
            if round_no > 0:
                times[name].append(elapsed)
    for name, _, _ in jobs:
        t = times[name]
        print("%s %.4f %.4f %.4f %d" % (name, statistics.median(t), min(t), max(t), peak[name]))


if __name__ == "__main__":
    main()
