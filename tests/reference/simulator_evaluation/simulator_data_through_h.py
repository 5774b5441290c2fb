#!/usr/bin/python3
"""The second half of the r(XE.T) question (see partial_cause.py): data sets
of the simulator itself, design "partial" of simulator_figures.py (30 sites
x 60 OTUs, trait 1 responds 0.25 to factor 1, nmax 50), one data set per
run (seed 1, 2, ...), its B_Simulated.txt, W_Simulated.txt and
E_Simulated.txt imported by the wizard and tested by H as partial_cause.py
tests its own data: the same statistic on the simulator's data. For each
data set also the abundance-weighted mean (CWM) and variance (CWV) of each
trait in each site, and how they go with the factors: a model of
convergence only moves the CWM of trait 1 with factor 1 and nothing else.

Run: /usr/bin/python3 tests/reference/simulator_evaluation/simulator_data_through_h.py build/veldra [data sets]
The output of the run on record is simulator_data_through_h.out.
"""
import os
import subprocess
import sys
import tempfile

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import partial_cause as pc  # noqa: E402

SITES, OTUS = 30, 60


def numbers(path, rows):
    with open(path) as f:
        lines = f.read().splitlines()[:rows]
    return np.array([[float(v) for v in line.split()] for line in lines])


def simulate(binary, d, seed):
    for name, text in (("identity.txt", "1 0\n0 1\n"), ("responses.txt", "0.25 0\n0 0\n"), ("effects.txt", "0 0\n0 0\n")):
        with open(os.path.join(d, name), "w") as f:
            f.write(text)
    lines = ["A", SITES, OTUS, 2, "c", "identity.txt", "n", 2, "c", "identity.txt", "n", "n", "responses.txt",
             "effects.txt", 50, 0.5, 0.5, 0.5, 300, "n", 2, seed, "n", "X"]
    p = subprocess.run(["nice", os.path.abspath(binary)], cwd=d, input="".join("%s\n" % a for a in lines),
                       capture_output=True, text=True)
    if p.returncode != 0:
        sys.exit("simulator ended with %d:\n%s" % (p.returncode, p.stderr[-2000:]))
    W = numbers(os.path.join(d, "W_Simulated.txt"), SITES)  # sites x OTUs
    B = numbers(os.path.join(d, "B_Simulated.txt"), OTUS)   # OTUs x traits
    E = numbers(os.path.join(d, "E_Simulated.txt"), 2).T    # sites x factors
    return W, B, E


def moments(W, B):
    p = W / W.sum(axis=1, keepdims=True)
    cwm = p @ B
    cwv = p @ B ** 2 - cwm ** 2
    return cwm, cwv


def main():
    binary = sys.argv[1]
    n = int(sys.argv[2]) if len(sys.argv) > 2 else 100
    counts = {}
    cors = []
    with tempfile.TemporaryDirectory() as d:
        for k in range(n):
            W, B, E = simulate(binary, d, k + 1)
            if (W.sum(axis=1) == 0).any():
                continue
            for name, p in pc.run_h(binary, B, W.T, E, 1000 + k).items():
                counts[name] = counts.get(name, 0) + (p <= 0.05)
            cwm, cwv = moments(W, B)
            cors.append([np.corrcoef(cwm[:, 0], E[:, 0])[0, 1], np.corrcoef(cwv[:, 0], E[:, 0])[0, 1],
                         np.corrcoef(cwv[:, 0], np.abs(E[:, 0]))[0, 1], np.corrcoef(cwm[:, 1], E[:, 0])[0, 1],
                         np.corrcoef(cwv[:, 1], E[:, 0])[0, 1]])
    used = len(cors)
    print("simulator data sets, design partial: %d of %d without an empty site; rejection rates at 0.05 by H" % (used, n))
    print("  " + "  ".join("%s %.3f" % (name, c / used) for name, c in counts.items()))
    c = np.array(cors)
    print("  mean correlation over the data sets (and its standard error):")
    for j, what in enumerate(("CWM1 with E1", "CWV1 with E1", "CWV1 with |E1|", "CWM2 with E1", "CWV2 with E1")):
        print("    %-15s %+.3f (%.3f)" % (what, c[:, j].mean(), c[:, j].std(ddof=1) / np.sqrt(used)))


if __name__ == "__main__":
    main()
