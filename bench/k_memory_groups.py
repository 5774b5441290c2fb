#!/usr/bin/python3
"""K on every core inside memory groups, against one worker without a limit.

Run as root from the source folder after a Release build, on a machine whose
memory controller is cgroup v1 mounted at /sys/fs/cgroup/memory:

    /usr/bin/python3 bench/k_memory_groups.py build [communities]

The data: 60 OTUs x 1,000 communities (or the number given) of 1 to 3 OTUs
(abundances 1-9), 6 quantitative traits of which 5 are missing (-999) in
about 40 % of the OTUs (those OTUs keep one value), 4 ecosystem variables
in different units (E standardised), fixed seed. K searches every subset of
the 6 traits: criterion 1 (fuzzy, 50 user types, Mantel) and criterion 10.
Each runs once on one worker without a limit (the reference report), then
on every core in a memory group of its own (criterion 1: 150, 255 and
340 MB; criterion 10: 80, 150 and 300 MB), made under the group the process
is in, its limit set, the run's process moved into it before it starts.
It prints, per run, the exit status, the largest resident set, the group's
largest use and its count of failed charges, the "Using ... workers" line if
any, and whether the report is the one-worker report (date, time and
elapsed-time lines left out). MB are 2^20 bytes.
"""
import os
import re
import sys
import tempfile

import numpy as np

from h_setup import matrix_text, report_lines, run_veldra_peak, session_answers

OTUS, TRAITS, VARIABLES, TYPES = 60, 6, 4, 50
GROUPS_MB = {"K-1": (150, 255, 340), "K-10": (80, 150, 300)}
TYPE_LIST = " ".join(str(k % TYPES + 1) for k in range(OTUS))
K_ANSWERS = {"K-1": ["1", "k", TYPE_LIST, 1, 1, 6, 1, "n", 1, TRAITS, "n", ""],
             "K-10": ["10", 1, 1, 1, TRAITS, "n", ""]}
MEMORY = "/sys/fs/cgroup/memory"


def data(folder, sites):
    rng = np.random.default_rng(89)
    B = rng.standard_normal((OTUS, TRAITS))
    for i in range(OTUS):
        if rng.random() < 0.4:
            keep = rng.integers(TRAITS)
            for j in range(TRAITS):
                if j != keep:
                    B[i, j] = -999
    W = np.zeros((OTUS, sites))
    for c in range(sites):
        k = rng.integers(1, 4)
        W[rng.choice(OTUS, k, replace=False), c] = rng.integers(1, 10, k)
    E = rng.standard_normal((sites, VARIABLES)) * np.array([1, 10, 100, 1000]) + np.array([0, 5, 50, 500])
    for name, m in (("B.txt", B), ("W.txt", W), ("E.txt", E)):
        with open(os.path.join(folder, name), "w") as f:
            f.write(matrix_text(m))


def answers(analysis, sites):
    lines = session_answers(sites, OTUS, TRAITS) + ["V", "K"] + K_ANSWERS[analysis] + ["C", "C", "X"]
    return "".join("%s\n" % a for a in lines)


def report(folder):
    for f in sorted(os.listdir(folder)):
        path = os.path.join(folder, f)
        if f.startswith("sChRank") and "lapsed time" in open(path, errors="replace").read():
            return report_lines(path)
    return None


def own_group():
    with open("/proc/self/cgroup") as f:
        for line in f:
            parts = line.rstrip("\n").split(":", 2)
            if "memory" in parts[1].split(","):
                return os.path.join(MEMORY, parts[2].lstrip("/"))
    sys.exit("no cgroup v1 memory controller")


def using(screen):
    m = re.search(r"Using \d+ of \d+ workers[^\n]*", screen)
    return m.group(0) if m else ""


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    sites = int(sys.argv[2]) if len(sys.argv) > 2 else 1000
    binary = os.path.abspath(os.path.join(build, "veldra"))
    parent = own_group()
    for analysis, limits in GROUPS_MB.items():
        with tempfile.TemporaryDirectory() as folder:
            data(folder, sites)
            rc, screen, peak = run_veldra_peak(binary, folder, answers(analysis, sites), 1)
            reference = report(folder)
            print("%-5s one worker     exit %d  peak %6.1f MB" % (analysis, rc, peak), flush=True)
        for mb in limits:
            group = os.path.join(parent, "veldra-%s-%d-%d" % (analysis, mb, os.getpid()))
            os.mkdir(group)
            try:
                with open(os.path.join(group, "memory.limit_in_bytes"), "w") as f:
                    f.write(str(mb << 20))

                def enter(group=group):
                    with open(os.path.join(group, "cgroup.procs"), "w") as f:
                        f.write(str(os.getpid()))

                with tempfile.TemporaryDirectory() as folder:
                    data(folder, sites)
                    rc, screen, peak = run_veldra_peak(binary, folder, answers(analysis, sites), None, enter)
                    got = report(folder)
                with open(os.path.join(group, "memory.max_usage_in_bytes")) as f:
                    group_peak = int(f.read()) / (1 << 20)
                with open(os.path.join(group, "memory.failcnt")) as f:
                    failed = int(f.read())
                same = "same report" if got == reference else ("no report" if got is None else "OTHER REPORT")
                print("%-5s group %4d MB exit %d  peak %6.1f MB  group peak %6.1f MB  failed %d  %s  %s" % (
                    analysis, mb, rc, peak, group_peak, failed, same, using(screen)), flush=True)
            finally:
                os.rmdir(group)


if __name__ == "__main__":
    main()
