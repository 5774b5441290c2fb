#!/usr/bin/python3
"""The simulator's whole-program instructions, several builds side by side,
through the menus of the real binary.

Run from the source folder after Release builds:

    /usr/bin/python3 bench/simulator_cost.py BINARY [BINARY ...]

The data: 20 sites x 50 OTUs, 2 traits drawn uniform on [0, 10), one
ecosystem factor uniform on [0, 5), the response 1.5 on trait 1 and the
effect 0.5 of trait 1 (fixed seed); at most 5 individuals a community, 40
iterations of assembly. Each of 10 data sets is tested with 99 permutations
(fuzzy types k mod 5 + 1, seed 11), under Mantel on Euclidean distances and
under RV, on one worker (VELDRA_THREADS=1). For each binary it prints the
instructions of the whole process (valgrind --tool=callgrind), the ratio to
the first binary's and whether the report is the first binary's (the lines
of dates and times left out).
"""
import os
import re
import subprocess
import sys
import tempfile

import numpy as np

from h_setup import fresh_run

SITES, OTUS, SETS, ITERATIONS = 20, 50, 10, 99


def write_data(folder):
    rng = np.random.default_rng(7)
    with open(os.path.join(folder, "B.txt"), "w") as f:
        for row in rng.uniform(0, 10, (OTUS, 2)):
            f.write("%.3f %.3f\n" % tuple(row))
    with open(os.path.join(folder, "E.txt"), "w") as f:
        f.write(" ".join("%.3f" % v for v in rng.uniform(0, 5, SITES)) + "\n")
    with open(os.path.join(folder, "R.txt"), "w") as f:
        f.write("1.5\n0\n")
    with open(os.path.join(folder, "F.txt"), "w") as f:
        f.write("0.5 0\n")


def answers(measure):
    types = " ".join(str(k % 5 + 1) for k in range(OTUS))
    comparison = "1\n6\n" if measure == 1 else "%d\n" % measure
    return ("A\n%d\n%d\n2\nt\nB.txt\n1\ne\nE.txt\nn\nR.txt\nF.txt\n5\n0.5\n0.5\n0.5\n40\ny\n" % (SITES, OTUS) +
            "%d\nk\n%s\n1\n%d\n0\n2\n11\n%s1\nn\ny\n1\n0.1\nX\n" % (SETS, types, ITERATIONS, comparison))


def report(folder):
    with open(os.path.join(folder, "FinalSimulatedData.txt")) as f:
        return [l for l in f.read().splitlines() if "time" not in l.lower() and not re.search(r"\d\d:\d\d:\d\d", l)]


def main():
    with tempfile.TemporaryDirectory() as folder:
        write_data(folder)
        for name, measure in (("Mantel", 1), ("RV", 3)):
            first = None
            for binary in sys.argv[1:]:
                p = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null",
                                    os.path.abspath(binary)], input=answers(measure), text=True, cwd=folder,
                                   capture_output=True, env=fresh_run(folder, 1))
                instructions = int(re.search(r"Collected : (\d+)", p.stderr).group(1))
                lines = report(folder)
                first = first or (instructions, lines)
                print("%s\t%s\t%d instructions\t%.4fx\treport %s" % (name, binary, instructions,
                                                                     instructions / first[0],
                                                                     "same" if lines == first[1] else "differs"),
                      flush=True)


if __name__ == "__main__":
    main()
