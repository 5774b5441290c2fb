#!/usr/bin/python3
"""H where some communities have no value of T, beside the same data where
every community has one: instructions and peak memory, for several builds.

Run from the source folder after Release builds:

    /usr/bin/python3 bench/h_untyped_cost.py BINARY [BINARY ...]

The data: goals.py's 100 communities x 200 OTUs x 8 traits with five -999
cells (q1 q2 q3 q4 nom1 q5 q6 q7, nom1 nominal with 3 states), 4 ecosystem
variables (standardised), and the nested phylogeny of h_phylogeny_partials.py.
OTUs 191-200 keep a value of nom1 alone and communities 96-100 hold only 4 of
them each (abundances 1-9), so these 5 communities have no value of T (nom1
never enters T); communities 1-95 hold 50 of OTUs 1-190. The reference is
the same data where OTUs 191-200 also carry their values of q1-q4, so that
every community has T. Species as fuzzy types (50: OTU k in type
k mod 50 + 1), W at unit totals, seed 12345, permutations within the
patterns of missing traits (the default).

With --large first, the peak on every core of Mantel with 99 iterations on
1,000 communities x 2,000 OTUs, the last 20 without T, and its reference.

Runs on one worker (VELDRA_THREADS=1) under callgrind, instructions of the
whole process: Mantel (Euclidean) 199 iterations, RV 49, Procrustes 19
without the phylogeny, RV 19 with it. Then the peak resident memory of each
run on every core (GNU time's maximum resident set size). For each binary
and run it prints both data sets' figures, their ratio (the bar: at most
1.10) and whether each report is that of the first binary (the date and
time lines left out).
"""
import os
import re
import subprocess
import sys
import tempfile

import numpy as np

from goals import matrix_text
from h_setup import fresh_run, report_lines

OTUS, TRAITS, VARIABLES, SITES, TYPES = 200, 8, 4, 100, 50
LABELS = "q1 q2 q3 q4 nom1 q5 q6 q7"
NOMINAL = 4  # nom1's column
UNTYPED = 10  # the last 10 OTUs (191-200)
LARGE_SITES, LARGE_OTUS, LARGE_UNTYPED_SITES = 1000, 2000, 20
RUNS = (("Mantel, 199 iterations", 1, False, 199), ("RV, 49 iterations", 3, False, 49),
        ("Procrustes, 19 iterations", 2, False, 19), ("RV with the phylogeny, 19 iterations", 3, True, 19))


def write_data(folder, reference, sites=SITES, otus=OTUS, untyped_sites=5, phylogeny=True):
    """The data in `folder`: the last `untyped_sites` communities hold only
    OTUs of the last 10, which have no value of T unless `reference`."""
    rng = np.random.default_rng(7)
    B = rng.standard_normal((otus, TRAITS))
    B[:, NOMINAL] = rng.integers(1, 4, otus)
    typed = otus - UNTYPED
    for k in range(5):  # five -999 cells of the quantitative traits
        B[(37 * k + 11) % typed, (0, 1, 2, 3, 5)[k]] = -999
    for o in range(typed, otus):
        for j in range(TRAITS):
            if j != NOMINAL and not (reference and j < 4):
                B[o, j] = -999
    W = np.zeros((otus, sites))
    for i in range(sites):
        if i >= sites - untyped_sites:
            present = rng.choice(range(typed, otus), 4, replace=False)
            W[present, i] = rng.integers(1, 10, 4)
        else:
            present = rng.choice(typed, 50, replace=False)
            W[present, i] = rng.integers(1, 10, 50)
    E = rng.standard_normal((sites, VARIABLES))
    with open(os.path.join(folder, "B.txt"), "w") as f:
        f.write(matrix_text(B) + LABELS + "\n")
    for name, m in (("W.txt", W), ("E.txt", E)):
        with open(os.path.join(folder, name), "w") as f:
            f.write(matrix_text(m))
    if not phylogeny:
        return
    # The rank of the two OTUs' nearest common taxon (0 the same OTU).
    rank = lambda a, b: sum(a // size != b // size for size in (1, 4, 20, 40))
    with open(os.path.join(folder, "F.txt"), "w") as f:
        f.write(matrix_text(np.array([[2.0 * rank(a, b) for b in range(otus)] for a in range(otus)])))


def answers(measure, phylogeny, iterations, sites=SITES, otus=OTUS):
    partition = " ".join(str(k % TYPES + 1) for k in range(otus))
    kinds = " ".join("2" if j == NOMINAL else "3" for j in range(TRAITS))
    trees = [1, "F.txt"] if phylogeny else [0]
    lines = (["N", "s", 1, "B.txt"] + trees + ["W.txt", 0, 1, "E.txt", otus, TRAITS, 2, 2, "k", kinds, "y", 0] +
             ([1] if phylogeny else []) + [sites, 1, 2, VARIABLES, 1, 2, "N", "V", "H", "k", partition, 1, iterations,
                                           0, 2, 12345, measure] + ([6] if measure == 1 else []) +
             [1, "y", "n", "", "C", "C", "X"])
    return "".join("%s\n" % a for a in lines)


def instructions(binary, folder, text):
    out = os.path.join(folder, "callgrind.out")
    p = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out, os.path.abspath(binary)],
                       input=text, text=True, cwd=folder, capture_output=True, env=fresh_run(folder, 1))
    report = report_lines(os.path.join(folder, "sPrinda.txt"))
    if report is None:
        sys.exit("%s wrote no report:\n%s" % (binary, p.stdout[-2000:]))
    return int(re.search(r"Collected : (\d+)", p.stderr).group(1)), report


def peak(binary, folder, text):
    """The maximum resident set (MB) of the run on every core, by GNU time."""
    p = subprocess.run(["/usr/bin/time", "-f", "peak %M", os.path.abspath(binary)], input=text, text=True,
                       cwd=folder, capture_output=True, env=fresh_run(folder, None))
    return int(re.findall(r"peak (\d+)", p.stderr)[-1]) / 1024


def main():
    binaries = sys.argv[1:]
    if binaries and binaries[0] == "--large":
        return large(binaries[1:])
    with tempfile.TemporaryDirectory() as untyped, tempfile.TemporaryDirectory() as typed:
        write_data(untyped, False)
        write_data(typed, True)
        for name, measure, phylogeny, iterations in RUNS:
            text = answers(measure, phylogeny, iterations)
            first = {}
            for b in binaries:
                figures = {}
                same = []
                for label, folder in (("without T", untyped), ("reference", typed)):
                    count, report = instructions(b, folder, text)
                    first.setdefault(label, report)
                    same.append("same" if report == first[label] else "differs")
                    figures[label] = (count, peak(b, folder, text))
                (u, um), (r, rm) = figures["without T"], figures["reference"]
                print("%s\t%s\t%d M against %d M instructions (%.2fx)\tpeak %.1f MB against %.1f MB (%.2fx)\t"
                      "reports %s, %s" % (name, b, u // 1000000, r // 1000000, u / r, um, rm, um / rm, *same),
                      flush=True)


def large(binaries):
    """The peak on every core of H under Mantel (99 iterations) on 1,000
    communities x 2,000 OTUs, 20 communities without T, and its reference."""
    with tempfile.TemporaryDirectory() as untyped, tempfile.TemporaryDirectory() as typed:
        for folder, reference in ((untyped, False), (typed, True)):
            write_data(folder, reference, LARGE_SITES, LARGE_OTUS, LARGE_UNTYPED_SITES, False)
        text = answers(1, False, 99, LARGE_SITES, LARGE_OTUS)
        for b in binaries:
            u, r = peak(b, untyped, text), peak(b, typed, text)
            print("Mantel, %d communities x %d OTUs, every core\t%s\tpeak %.1f MB against %.1f MB (%.2fx)" %
                  (LARGE_SITES, LARGE_OTUS, b, u, r, u / r), flush=True)


if __name__ == "__main__":
    main()
