#!/usr/bin/python3
"""H under RV and Procrustes with a nested phylogeny: the partials on T, on P
and on both of every arrangement, side by side for several builds.

Run from the source folder after Release builds:

    /usr/bin/python3 bench/h_phylogeny_partials.py BINARY [BINARY ...]

The data: 100 communities x 200 OTUs with 50 present in each (abundances
1-9), W at unit totals, 8 quantitative traits with five -999 cells, 4
ecosystem variables, fuzzy types (OTU k in type k mod types + 1) and an
ultrametric phylogeny given as a full matrix of distances: species of 4 OTUs,
genera of 5 species, families of 2 genera (distances 2, 4, 6 and 8). Three
runs on one worker (VELDRA_THREADS=1): RV with 99 iterations and 50 and 20
types, Procrustes with 19 iterations and 20 types. For each binary and run
it prints the instructions of the whole process (valgrind --tool=callgrind)
and whether the report is that of the first binary (the date and time lines
left out).
"""
import os
import re
import subprocess
import sys
import tempfile

import numpy as np

from goals import h_data, matrix_text
from h_setup import fresh_run, report_lines

OTUS, TRAITS, VARIABLES, SITES = 200, 8, 4, 100  # goals.py's data with its -999 cells
RUNS = (("RV, 50 types, 99 iterations", 3, 50, 99), ("RV, 20 types, 99 iterations", 3, 20, 99),
        ("Procrustes, 20 types, 19 iterations", 2, 20, 19))


def write_data(folder):
    h_data(folder, missing=True)
    # The rank of the two OTUs' nearest common taxon (0 the same OTU).
    rank = lambda a, b: sum(a // size != b // size for size in (1, 4, 20, 40))
    with open(os.path.join(folder, "F.txt"), "w") as f:
        f.write(matrix_text(np.array([[2.0 * rank(a, b) for b in range(OTUS)] for a in range(OTUS)])))


def answers(measure, types, iterations):
    partition = " ".join(str(k % types + 1) for k in range(OTUS))
    lines = ["N", "s", 1, "B.txt", 1, "F.txt", "W.txt", 0, 1, "E.txt", OTUS, TRAITS, 1, 2, "k",
             " ".join(["3"] * TRAITS), "y", 0, 1, SITES, 1, 2, VARIABLES, 1, 2, "N",
             "V", "H", "k", partition, 1, iterations, 0, 2, 12345, measure, 1, "y", "n", "", "C", "C", "X"]
    return "".join("%s\n" % a for a in lines)


def run(binary, folder, text):
    out = os.path.join(folder, "callgrind.out")
    p = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out, os.path.abspath(binary)],
                       input=text, text=True, cwd=folder, capture_output=True, env=fresh_run(folder, 1))
    return int(re.search(r"Collected : (\d+)", p.stderr).group(1)), report_lines(os.path.join(folder, "sPrinda.txt"))


def main():
    binaries = sys.argv[1:]
    with tempfile.TemporaryDirectory() as data:
        write_data(data)
        for name, measure, types, iterations in RUNS:
            first = None
            for b in binaries:
                instructions, report = run(b, data, answers(measure, types, iterations))
                first = first or (instructions, report)
                print("%s\t%s\t%d instructions\t%.4fx\treport %s" %
                      (name, b, instructions, instructions / first[0], "same" if report == first[1] else "differs"))


if __name__ == "__main__":
    main()
