#!/usr/bin/env python3
"""Times commands over repeated runs and prints their medians.

    timing.py REPS JOB [JOB ...]      JOB = NAME@DIR@COMMAND LINE

Each command runs once as a warm-up, then REPS times, the jobs taking turns so that a change in the
machine's load touches all of them alike. Standard input is empty; standard output and error are
dropped. For every job one line is printed:

    NAME MEDIAN_S MIN_S MAX_S

with the wall-clock times in seconds. A run that ends with a non-zero exit code stops the measurement
with exit code 1. (Peak memory is not taken here: a child forked from this interpreter starts with
the interpreter's resident set in its count, so run.sh asks GNU time instead.)
"""

import shlex
import statistics
import subprocess
import sys
import time


def run_once(directory, argv):
    start = time.perf_counter()
    code = subprocess.call(argv, cwd=directory, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
    return time.perf_counter() - start, code


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    reps = int(sys.argv[1])
    jobs = []
    for spec in sys.argv[2:]:
        name, directory, command = spec.split("@", 2)
        jobs.append((name, directory, shlex.split(command)))
    times = {name: [] for name, _, _ in jobs}
    for round_no in range(reps + 1):
        for name, directory, argv in jobs:
            elapsed, code = run_once(directory, argv)
            if code != 0:
                print("%s: exit code %d from: %s (in %s)" % (name, code, shlex.join(argv), directory),
                      file=sys.stderr)
                sys.exit(1)
            if round_no > 0:
                times[name].append(elapsed)
    for name, _, _ in jobs:
        t = times[name]
        print("%s %.4f %.4f %.4f" % (name, statistics.median(t), min(t), max(t)))


if __name__ == "__main__":
    main()
