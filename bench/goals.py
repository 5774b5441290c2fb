#!/usr/bin/python3
"""The speed figures of the README, measured side by side in one run.

Run from the source folder after a Release build (`make bench` builds it):

    /usr/bin/python3 bench/goals.py build

It needs numpy, and Rscript with vegan for the two comparisons with R
(without them those lines say so). It prints one table:

- H through the menus of the real binary: 100 communities x 200 OTUs with 50
  present in each (abundances 1-9), 8 quantitative traits, 50 fuzzy types
  (OTU k in type k mod 50 + 1), 4 ecosystem variables, Mantel with Euclidean
  distances, 9,999 permutations, every statistic; on every core and with
  VELDRA_THREADS=1, and on one worker with five -999 trait cells. The time of H is the run's wall time less that of the
  same run with 1 iteration (the import and the observed statistics). Beside
  it, one vegan::mantel with 9,999 permutations on the Euclidean distances of
  the same communities' weighted trait means and standardised variables.
- K over every subset of 20 traits, criteria 10 and 1 (bench_trait_search_bench).
- The simulator's type I error run, 20 sites x 50 OTUs, 1,000 data sets of
  999 permutations (bench_type_one_error_run_bench).
- Procrustes with 200 types on each side, one permutation on one worker
  (bench_joint_permutation_bench).
- Principal coordinates of 2,000 objects, 10 axes kept, against R's cmdscale
  on 2,000 points of the same shape (bench_ordination_bench).
"""
import json
import os
import subprocess
import sys
import tempfile

import numpy as np

from h_setup import run_h_answers

SITES, OTUS, TRAITS, VARIABLES, TYPES, PERMUTATIONS = 100, 200, 8, 4, 50, 9999


def matrix_text(m):
    return "".join(" ".join("%.6g" % v for v in row) + "\n" for row in m)


def h_data(folder, missing=False):
    rng = np.random.default_rng(7)
    B = rng.standard_normal((OTUS, TRAITS))
    if missing:  # five -999 trait cells: T takes its missing-value path
        for k in range(5):
            B[(37 * k + 11) % OTUS, k % TRAITS] = -999
    W = np.zeros((OTUS, SITES))
    for i in range(SITES):
        present = rng.choice(OTUS, 50, replace=False)
        W[present, i] = rng.integers(1, 10, 50)
    E = rng.standard_normal((SITES, VARIABLES))
    for name, m in (("B.txt", B), ("W.txt", W), ("E.txt", E)):
        with open(os.path.join(folder, name), "w") as f:
            f.write(matrix_text(m))


def h_answers(iterations):
    types = " ".join(str(k % TYPES + 1) for k in range(OTUS))
    lines = ["N", "s", 1, "B.txt", 0, "W.txt", 0, 1, "E.txt", OTUS, TRAITS, 1, 2, "k",
             " ".join(["3"] * TRAITS), "y", 0, SITES, 1, 2, VARIABLES, 1, 2, "N",
             "V", "H", "k", types, 1, iterations, 0, 2, 12345, 1, 6, 1, "n", "n", "", "C", "C", "X"]
    return "".join("%s\n" % a for a in lines)


def run_h(binary, folder, iterations, threads):
    return run_h_answers(binary, folder, h_answers(iterations), threads)


R_MANTEL = r"""
suppressMessages(library(vegan))
B <- as.matrix(read.table("B.txt")); W <- as.matrix(read.table("W.txt")); E <- as.matrix(read.table("E.txt"))
T <- t(W) %*% B / colSums(W)
DT <- dist(scale(T)); DE <- dist(scale(E))
set.seed(1)
cat(system.time(mantel(DT, DE, permutations = 9999))[["elapsed"]], "\n")
"""

R_CMDSCALE = r"""
set.seed(1)
X <- matrix(rnorm(2000 * 20), 2000, 20)
D <- dist(X)
cat(system.time(cmdscale(D, k = 10))[["elapsed"]], "\n")
"""


def rscript(code, folder):
    try:
        p = subprocess.run(["Rscript", "-e", code], cwd=folder, capture_output=True, text=True)
    except FileNotFoundError:
        return None
    if p.returncode != 0:
        return None
    return float(p.stdout.split()[-1])


def bench(build, program, pattern, env=None):
    # The programs' progress lines go to the console: the results to a file.
    with tempfile.NamedTemporaryFile(suffix=".json") as out:
        p = subprocess.run([os.path.join(build, program), "--benchmark_filter=" + pattern,
                            "--benchmark_out=" + out.name, "--benchmark_out_format=json"],
                           capture_output=True, text=True, env=dict(os.environ, **(env or {})))
        if p.returncode != 0:
            sys.exit("%s failed:\n%s" % (program, p.stderr[-2000:]))
        with open(out.name) as f:
            return json.load(f)["benchmarks"]


def seconds(b):
    scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[b["time_unit"]]
    return b["real_time"] * scale


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    binary = os.path.abspath(os.path.join(build, "veldra"))
    rows = []
    print("machine: %d cores, load average %s" % (os.cpu_count(), " ".join("%.2f" % v for v in os.getloadavg())))
    with tempfile.TemporaryDirectory() as folder:
        h_data(folder)
        base = run_h(binary, folder, 1, None)
        every = run_h(binary, folder, PERMUTATIONS, None) - base
        one = run_h(binary, folder, PERMUTATIONS, 1) - base
        mantel = rscript(R_MANTEL, folder)
    with tempfile.TemporaryDirectory() as folder:
        h_data(folder, missing=True)
        one_missing = run_h(binary, folder, PERMUTATIONS, 1) - run_h(binary, folder, 1, 1)
    rows.append(("H, 9,999 permutations, every core", "%.2f s" % every))
    rows.append(("H, 9,999 permutations, VELDRA_THREADS=1", "%.2f s" % one))
    rows.append(("the same with five -999 trait cells, VELDRA_THREADS=1", "%.2f s" % one_missing))
    if mantel:
        rows.append(("vegan::mantel, 9,999 permutations", "%.2f s" % mantel))
        rows.append(("ratio H / mantel, every core (goal <= 0.4)", "%.2f" % (every / mantel)))
        rows.append(("ratio H / mantel, one worker (goal <= 1.8)", "%.2f" % (one / mantel)))
    else:
        rows.append(("vegan::mantel", "Rscript with vegan not found"))
    for b in bench(build, "bench_trait_search_bench", "BM_TraitSubsetSearch/(10|1)/1/20"):
        rows.append(("K, %s, every subset (goal %s)" % (b["label"], "<= 5 s" if "criterion 10" in b["label"] else "<= 60 s"),
                     "%.1f s" % seconds(b)))
    for b in bench(build, "bench_type_one_error_run_bench", "BM_TypeIErrorRun"):
        rows.append(("simulator, 1,000 x 999, %d worker(s) (goal <= 15 s)" % int(b["workers"]),
                     "%.1f s (tests %.1f s)" % (seconds(b), b["test_s"])))
    for b in bench(build, "bench_joint_permutation_bench", "BM_Procrustes/phylogeny:0/types:200",
                   {"VELDRA_THREADS": "1"}):
        rows.append(("Procrustes, 200 types, per permutation, one worker (goal <= 35 ms)",
                     "%.1f ms" % (1e3 * b["per_permutation"])))
    pcoa = bench(build, "bench_ordination_bench", "BM_PCoARetainedEigenvectors/objects:2000/cityblock:0")
    rows.append(("PCoA, 2,000 objects, 10 axes", "%.2f s" % seconds(pcoa[0])))
    with tempfile.TemporaryDirectory() as folder:
        cmd = rscript(R_CMDSCALE, folder)
    rows.append(("R cmdscale, 2,000 objects, k = 10", "%.2f s" % cmd if cmd else "Rscript not found"))
    print("load average at the end %s" % " ".join("%.2f" % v for v in os.getloadavg()))
    width = max(len(r[0]) for r in rows)
    for name, value in rows:
        print("%-*s  %s" % (width, name, value))


if __name__ == "__main__":
    main()
