#!/usr/bin/env python3
"""Times commands over repeated runs and prints their medians.

    timing.py REPS JOB [JOB ...]      JOB = NAME[:CODE,CODE...]@DIR@COMMAND LINE

Each command runs once as a warm-up, then REPS times, the jobs taking turns so that a change in the
machine's load touches all of them alike. Standard input is empty; standard output and error are
dropped. For every job one line is printed:

    NAME WALL_MEDIAN WALL_MIN WALL_MAX CPU_MEDIAN

in seconds: the wall-clock time, and the processor time (user and system) of the command and of the
processes it waited for, as the kernel reports it to wait4. On a busy machine the processor time
stays close to what the command needs, while the wall-clock time also holds the waits for a core.
A run that ends with an exit code other than 0 (or than the codes listed after the name) stops the
measurement with exit code 1. (Peak memory is
not taken here: a child forked from this interpreter starts with the interpreter's resident set in
its count, so run.sh asks GNU time instead.)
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
    wall = time.perf_counter() - start
    proc.returncode = os.waitstatus_to_exitcode(status)
    return wall, usage.ru_utime + usage.ru_stime, proc.returncode


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    reps = int(sys.argv[1])
    jobs = []
    allowed = {}
    for entry in sys.argv[2:]:
        name, directory, command = entry.split("@", 2)
        name, _, codes = name.partition(":")
        allowed[name] = {0} | {int(c) for c in codes.split(",") if c}
        jobs.append((name, directory, shlex.split(command)))
    walls = {name: [] for name, _, _ in jobs}
    cpus = {name: [] for name, _, _ in jobs}
    for round_no in range(reps + 1):
        for name, directory, argv in jobs:
            wall, cpu, code = run_once(directory, argv)
            if code not in allowed[name]:
                print("%s: exit code %d from: %s (in %s)" % (name, code, shlex.join(argv), directory),
                      file=sys.stderr)
                sys.exit(1)
            if round_no > 0:
                walls[name].append(wall)
                cpus[name].append(cpu)
    for name, _, _ in jobs:
        w = walls[name]
        print("%s %.4f %.4f %.4f %.4f" % (name, statistics.median(w), min(w), max(w),
                                          statistics.median(cpus[name])))


if __name__ == "__main__":
    main()
