#!/usr/bin/python3
"""The whole program's instructions for K where subsets empty communities,
two builds side by side, through the menus of the real binary.

Run from the source folder after a Release build of each binary:

    /usr/bin/python3 bench/k_emptied_cost.py build/veldra other/build/veldra [communities] [largest]

The data: 18 quantitative traits; for each trait j one community holding only
6 OTUs that have a value of trait j alone (-999 elsewhere), so that every
subset without trait j empties it; then 1,000 communities (or the number
given) of about 45 of 200 complete OTUs (abundances 1-9); E of 10 variables,
fixed seed. K searches the subsets of 1 to `largest` (default 2) of the 18
traits on one worker (VELDRA_THREADS=1): criterion 1 with 50 fuzzy user types
under Mantel with E as it is (same units) and standardised, under RV with E
standardised, and criterion 10 with E standardised. Each run is counted by
callgrind over the whole process (import, preparation and search); it prints
both counts, their ratio, and whether the two ranking reports are the same
(date, time and elapsed-time lines left out).
"""
import os
import re
import subprocess
import sys
import tempfile

import numpy as np

from h_setup import fresh_run, matrix_text, report_lines

TRAITS, LONE, COMPLETE, VARIABLES, TYPES = 18, 6, 200, 10, 50
OTUS = TRAITS * LONE + COMPLETE


def data(folder, sites):
    rng = np.random.default_rng(89)
    B = rng.standard_normal((OTUS, TRAITS))
    for j in range(TRAITS):
        for k in range(LONE):
            row = B[j * LONE + k]
            row[[t for t in range(TRAITS) if t != j]] = -999
    W = np.zeros((OTUS, TRAITS + sites))
    for j in range(TRAITS):
        W[j * LONE:(j + 1) * LONE, j] = rng.integers(1, 10, LONE)
    for c in range(TRAITS, TRAITS + sites):
        present = TRAITS * LONE + rng.choice(COMPLETE, 45, replace=False)
        W[present, c] = rng.integers(1, 10, 45)
    E = rng.standard_normal((TRAITS + sites, VARIABLES)) * 3 + 10
    for name, m in (("B.txt", B), ("W.txt", W), ("E.txt", E)):
        with open(os.path.join(folder, name), "w") as f:
            f.write(matrix_text(m))


def answers(communities, kind, criterion, largest):
    session = ["N", "s", 1, "B.txt", 0, "W.txt", 0, 1, "E.txt", OTUS, TRAITS, 1, 2, "k",
               " ".join(["3"] * TRAITS), "y", 0, communities, 1, 2, VARIABLES, 1, kind, "N"]
    types = " ".join(str(k % TYPES + 1) for k in range(OTUS))
    if criterion == "1 Mantel":
        k = ["1", "k", types, 1, 1, 6, 1, "n", 1, largest, "n", ""]
    elif criterion == "1 RV":
        k = ["1", "k", types, 1, 3, 1, "n", 1, largest, "n", ""]
    else:
        k = ["10", 1, 1, 1, largest, "n", ""]
    return "".join("%s\n" % a for a in session + ["V", "K"] + k + ["C", "C", "X"])


def counted(binary, folder, text):
    env = fresh_run(folder, 1)
    p = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null", binary], cwd=folder,
                       input=text, capture_output=True, text=True, env=env)
    m = re.search(r"Collected : (\d+)", p.stderr)
    reports = [f for f in sorted(os.listdir(folder)) if f.startswith("sChRank")]
    got = report_lines(os.path.join(folder, reports[0])) if reports else None
    return (int(m.group(1)) if m else None), got


def main():
    now, other = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    sites = int(sys.argv[3]) if len(sys.argv) > 3 else 1000
    largest = int(sys.argv[4]) if len(sys.argv) > 4 else 2
    runs = [("1 Mantel", 1, "E as it is"), ("1 Mantel", 2, "E standardised"), ("1 RV", 2, "E standardised"),
            ("10", 2, "E standardised")]
    with tempfile.TemporaryDirectory() as folder:
        data(folder, sites)
        for criterion, kind, e in runs:
            text = answers(TRAITS + sites, kind, criterion, largest)
            a, ra = counted(now, folder, text)
            b, rb = counted(other, folder, text)
            ratio = "%.3f" % (a / b) if a and b else "-"
            same = "same report" if ra == rb and ra else "REPORTS DIFFER"
            print("criterion %-8s %-15s %14s %14s  %s  %s" % (criterion, e, a, b, ratio, same), flush=True)


if __name__ == "__main__":
    main()
