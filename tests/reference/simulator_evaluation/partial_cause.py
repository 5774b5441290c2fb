#!/usr/bin/python3
"""Whether the rejections of r(XE.T) and r(XE.TR) in data simulated with
convergence only come from the simulator's model or from the statistic.

Data made here, outside the simulator, by a model that holds convergence
only by construction: 30 sites x 60 OTUs, 2 traits and 2 ecosystem factors
drawn N(0, 1), the optimum of trait 1 at site i is theta_i = a * E1_i (trait
2: 0 everywhere), and the number of individuals of OTU j at site i is
Poisson(5 exp(-((b_j1 - theta_i)^2 + b_j2^2) / 2)): every site filters the
same pool with the same width around its own optimum, so the trait
distribution of a site moves with E1 and nothing else of it does (no
divergence). Each data set is imported by the wizard and tested by H
exactly as the simulator tests its data sets (every OTU its own type, fuzzy,
99 iterations, Mantel with Euclidean distances, all traits, W as it is),
through the real binary. a = 0 is the null model (nothing related to E),
a = 0.5 a shift of the optimum over about two standard deviations of E1.

Run: /usr/bin/python3 tests/reference/simulator_evaluation/partial_cause.py build/veldra [data sets]
The output of the run on record is partial_cause.out beside this script.

With --unit-totals H takes W at unit total in each community (answer y, as
the simulator always tests its data sets), and every design is run twice:
all traits analysed, and trait 1 (the one that responds) alone. Output of
that run: partial_cause_unit_totals.out.
"""
import os
import re
import subprocess
import sys
import tempfile

import numpy as np

SITES, OTUS = 30, 60


def matrix_text(m, labels=None):
    text = "".join(" ".join("%.6g" % v for v in row) + "\n" for row in m)
    return text + (" ".join(labels) + "\n" if labels else "")


def answers(seed, unit_totals=False, trait1_only=False):
    types = " ".join(str(k + 1) for k in range(OTUS))
    traits = [2, 1, 0] if trait1_only else [1]
    lines = ["N", "s", 1, "B.txt", 0, "W.txt", 0, 1, "E.txt", OTUS, 2, 1, 2, "k", "3 3", "y", 0,
             SITES, 1, 2, 2, 1, 2, "N",
             "V", "H", "k", types, 1, 99, 0, 2, seed, 1, 6] + traits + [
             "y" if unit_totals else "n", "n", "", "C", "C", "X"]
    return "".join("%s\n" % a for a in lines)


def run_h(binary, B, W, E, seed, unit_totals=False, trait1_only=False):
    """The probabilities of H's statistics for B (OTUs x traits), W (OTUs x
    sites) and E (sites x factors), imported and tested through the binary."""
    with tempfile.TemporaryDirectory() as d:
        for name, text in (("B.txt", matrix_text(B)), ("W.txt", matrix_text(W)), ("E.txt", matrix_text(E))):
            with open(os.path.join(d, name), "w") as f:
                f.write(text)
        p = subprocess.run(["nice", os.path.abspath(binary)], cwd=d, input=answers(seed, unit_totals, trait1_only),
                           capture_output=True, text=True)
        if p.returncode != 0:
            sys.exit("veldra ended with %d:\n%s" % (p.returncode, p.stderr[-2000:]))
        with open(os.path.join(d, "sPrinda.txt")) as f:
            report = f.read()
    probs = {}
    for name in ("r(TE)", "r(XE)", "r(XE.T)", "r(RE)", "r(XE.TR)"):
        m = re.search(re.escape(name) + r" ?= ?\t[^\t]*\tP=\t([0-9.eE+-]+)", report)
        probs[name] = float(m.group(1)) if m else float("nan")
    return probs


def one(binary, rng, a, seed, unit_totals=False, trait1_only=False):
    B = rng.standard_normal((OTUS, 2))
    E = rng.standard_normal((SITES, 2))
    theta = a * E[:, 0]
    lam = 5 * np.exp(-((B[None, :, 0] - theta[:, None]) ** 2 + B[None, :, 1] ** 2) / 2)
    W = rng.poisson(lam).T  # OTUs x sites
    return run_h(binary, B, W, E, seed, unit_totals, trait1_only), int((W.sum(axis=0) == 0).sum())


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    unit_totals = "--unit-totals" in sys.argv
    binary = args[0]
    n = int(args[1]) if len(args) > 1 else 300
    for trait1_only in ((False, True) if unit_totals else (False,)):
        for a in (0.0, 0.5):
            rng = np.random.default_rng(20261214)
            counts = {}
            empty = 0
            for k in range(n):
                probs, e = one(binary, rng, a, 1000 + k, unit_totals, trait1_only)
                empty += e > 0
                for name, p in probs.items():
                    counts[name] = counts.get(name, 0) + (p <= 0.05)
            design = ""
            if unit_totals:
                design = ", W at unit totals, %s" % ("trait 1 alone" if trait1_only else "all traits")
            print("a = %g, %d data sets (%d with an empty site)%s: rejection rates at 0.05" % (a, n, empty, design))
            print("  " + "  ".join("%s %.3f" % (name, c / n) for name, c in counts.items()))
            sys.stdout.flush()


if __name__ == "__main__":
    main()
