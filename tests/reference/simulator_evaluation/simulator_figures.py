#!/usr/bin/python3
"""The simulator's evaluation figures of examples/README.md, measured with the
program itself: each figure is one or more scripted runs of the assembly
simulator (A at the main menu) in evaluation mode, the answers piped to the
binary, the rates read from FinalSimulatedData.txt.

Design shared by every run: traits drawn normal from the identity
correlation (new traits for every data set), 2 ecosystem factors drawn
normal from the identity correlation (new ones for every data set), no
interactions, only trait 1 responds, to factor 1 (response file "R 0 / 0 0"),
no effects of the communities on the conditions (all 0), threshold 0.5,
dispersal and density weights 0.5, 300 iterations at most; the test: every
OTU its own type, fuzzy belonging, Mantel correlation with Euclidean
distances, all traits, W at unit totals (the simulator always tests W so,
whatever the answer to its question about W), no restriction, both factors,
alpha 0.05.

  level     null model (response 0), 10 sites x 20 OTUs, nmax 20, 2,000 data
            sets, tested with 99 and with 100 iterations typed: the rates sit
            at floor(0.05 nIter)/nIter (0.0404 and 0.05), not at 0.05.
  power     response 0.25, 0.5, 1, 1.5, 3 on trait 1, 10 sites x 20 OTUs,
            nmax 20, 500 data sets each, 99 iterations.
  partial   response 0.25, 30 sites x 60 OTUs, nmax 50 (no site empties),
            300 data sets, 99 iterations: the rejection rates of r(XE.T) and
            r(XE.TR) under a model of convergence only.
  partial1  as partial, with trait 1 (the one that responds) alone analysed.

Run (a Release build is best; the runs are niced):
  /usr/bin/python3 tests/reference/simulator_evaluation/simulator_figures.py build/veldra [level|power|partial|partial1]
The output of the runs on record is simulator_figures.out beside this script.
"""
import os
import re
import subprocess
import sys
import tempfile

SEED = 20261214


def answers(sites, otus, response, nmax, data_sets, iterations, seed=SEED, trait1_only=False):
    groups = " ".join(str(k + 1) for k in range(otus))
    traits = [2, 1, 0] if trait1_only else [1]
    lines = ["A", sites, otus, 2, "c", "identity.txt", "n", 2, "c", "identity.txt", "n", "n",
             "responses.txt", "effects.txt", nmax, 0.5, 0.5, 0.5, 300, "y", data_sets,
             "k", groups, 1, iterations, 0, 2, seed, 1, 6] + traits + ["n", "n", 1, 0.05, "X"]
    return "".join("%s\n" % a for a in lines)


def run(binary, sites, otus, response, nmax, data_sets, iterations, trait1_only=False):
    with tempfile.TemporaryDirectory() as d:
        with open(os.path.join(d, "identity.txt"), "w") as f:
            f.write("1 0\n0 1\n")
        with open(os.path.join(d, "responses.txt"), "w") as f:
            f.write("%g 0\n0 0\n" % response)
        with open(os.path.join(d, "effects.txt"), "w") as f:
            f.write("0 0\n0 0\n")
        p = subprocess.run(["nice", os.path.abspath(binary)], cwd=d,
                           input=answers(sites, otus, response, nmax, data_sets, iterations,
                                         trait1_only=trait1_only),
                           capture_output=True, text=True)
        if p.returncode != 0:
            sys.exit("veldra ended with %d:\n%s" % (p.returncode, p.stderr))
        with open(os.path.join(d, "FinalSimulatedData.txt")) as f:
            report = f.read()
    final = report[report.index("PROBABILITIES OF Ho REJECTION"):]
    rates = dict(re.findall(r"(r\([A-Z_.]+\))\t(?:P|rate)=\t([0-9.]+|NA)", final))
    head = final.splitlines()[0]
    empty = re.search(r"Data sets with empty community sites at the final step:\t(\d+)", final).group(1)
    left = re.search(r"Empty community sites left out of the tests, in all:\t(\d+)", final).group(1)
    return head, rates, empty, left


def show(title, result):
    head, rates, empty, left = result
    print(title)
    print("  " + head[head.index("based on"):])
    print("  " + "  ".join("%s %s" % (k, rates[k]) for k in ("r(TE)", "r(XE)", "r(XE.T)", "r(RE)", "r(XE.TR)")))
    print("  data sets with empty sites %s, sites left out %s" % (empty, left))
    sys.stdout.flush()


def main():
    binary = sys.argv[1]
    which = sys.argv[2:] or ["level", "power", "partial"]
    if "level" in which:
        for iterations in (99, 100):
            show("level: response 0, 10 sites x 20 OTUs, %d iterations" % iterations,
                 run(binary, 10, 20, 0, 20, 2000, iterations))
    if "power" in which:
        for response in (0.25, 0.5, 1, 1.5, 3):
            show("power: response %g, 10 sites x 20 OTUs" % response, run(binary, 10, 20, response, 20, 500, 99))
    if "partial" in which:
        show("partial: response 0.25, 30 sites x 60 OTUs, nmax 50", run(binary, 30, 60, 0.25, 50, 300, 99))
    if "partial1" in which:
        show("partial1: response 0.25, 30 sites x 60 OTUs, nmax 50, trait 1 alone analysed",
             run(binary, 30, 60, 0.25, 50, 300, 99, trait1_only=True))


if __name__ == "__main__":
    main()
