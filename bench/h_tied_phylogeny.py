#!/usr/bin/python3
"""H where many OTUs share their trait values, with a phylogeny: the set-up
cost of the identical-OTU classes, side by side for two builds.

Run from the source folder after Release builds:

    /usr/bin/python3 bench/h_tied_phylogeny.py OTUS BINARY [BINARY ...]

The data: OTUS OTUs with two binary traits (four distinct rows of B), 50
communities with 50 OTUs present in each (abundances 1-9), 4 ecosystem
variables, 50 types (OTU k in type k mod 50 + 1, fuzzy), and a phylogeny
given as a full matrix of distances: a balanced binary tree over the OTUs
(distance 10 x the depth of the pair's common ancestor). Mantel with
Euclidean distances, 9 iterations, one worker (VELDRA_THREADS=1). For each
binary it prints the user and wall seconds of the run, alternating the
binaries twice; for instruction counts run the same folder's answers under
`valgrind --tool=callgrind`.
"""
import os
import subprocess
import sys
import tempfile
import time

import numpy as np

SITES, VARIABLES, TYPES, TRAITS = 50, 4, 50, 2


def matrix_text(m):
    return "".join(" ".join("%.6g" % v for v in row) + "\n" for row in m)


def write_data(folder, otus):
    rng = np.random.default_rng(7)
    B = rng.integers(0, 2, (otus, TRAITS)).astype(float)
    W = np.zeros((otus, SITES))
    for i in range(SITES):
        present = rng.choice(otus, 50, replace=False)
        W[present, i] = rng.integers(1, 10, 50)
    E = rng.standard_normal((SITES, VARIABLES))
    F = np.array([[(a ^ b).bit_length() * 10.0 for b in range(otus)] for a in range(otus)])
    for name, m in (("B.txt", B), ("W.txt", W), ("E.txt", E), ("F.txt", F)):
        with open(os.path.join(folder, name), "w") as f:
            f.write(matrix_text(m))
    types = " ".join(str(k % TYPES + 1) for k in range(otus))
    lines = ["N", "s", 1, "B.txt", 1, "F.txt", "W.txt", 0, 1, "E.txt", otus, TRAITS, 1, 2, "k",
             " ".join(["3"] * TRAITS), "y", 0, 1, SITES, 1, 2, VARIABLES, 1, 2, "N",
             "V", "H", "k", types, 1, 9, 0, 2, 12345, 1, 6, 1, "n", "n", "", "C", "C", "X"]
    return "".join("%s\n" % a for a in lines)


def run(binary, data, answers):
    with tempfile.TemporaryDirectory() as folder:
        for name in ("B.txt", "W.txt", "E.txt", "F.txt"):
            with open(os.path.join(data, name)) as f, open(os.path.join(folder, name), "w") as g:
                g.write(f.read())
        before = os.times()
        start = time.time()
        subprocess.run([os.path.abspath(binary)], input=answers, text=True, cwd=folder, capture_output=True,
                       env=dict(os.environ, VELDRA_THREADS="1"), check=True)
        after = os.times()
        return after.children_user - before.children_user, time.time() - start


def main():
    otus, binaries = int(sys.argv[1]), sys.argv[2:]
    print("cores", os.cpu_count(), "load", os.getloadavg())
    with tempfile.TemporaryDirectory() as data:
        answers = write_data(data, otus)
        for _ in range(2):
            for b in binaries:
                user, wall = run(b, data, answers)
                print("%s\t%d OTUs\tuser %.2f s\twall %.2f s" % (b, otus, user, wall))
    print("load", os.getloadavg())


if __name__ == "__main__":
    main()
