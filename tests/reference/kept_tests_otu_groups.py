#!/usr/bin/python3
"""Exact P of the kept tests that permute U or S when the OTUs move only
within given groups (tests/functional/single_statistic_tests_test.cpp): every
arrangement the groups allow is enumerated, with its probability under the
draws.

Fixture: 6 communities x 8 OTUs; groups {0, 2, 5}, {1, 4, 7}, {3, 6}
(labels 0 1 0 2 1 0 2 1), so 3! 3! 2! = 72 arrangements.
- r(XE) and r(XE.T) (Mantel, Euclidean distances, upper tail): X = W U[p];
  r(XE.T) the first-order partial of r(XE) on r(XT) and the given r(TE).
  Plain lists: each within-group arrangement equally likely. Occurrence-
  weighted: each OTU with an occurrence takes, without replacement, one
  occurrence (community, OTU) of its group; the arrangement is then the
  sequence of OTUs the group's OTUs take, its probability the product of
  (occurrences of that OTU left) / (occurrences of the group left).
- The limiting similarity (lower tail on similarities): the mean over the
  communities with 2 OTUs or more of sum_s S[s, nn(s)] / (w_s w_nn(s)) /
  richness, nn(s) the most similar co-occurring OTU, with S permuted in rows
  and columns; per community the same sum / richness.
An arrangement counts when it reaches the observed value within one unit in
the last place of single precision (the programs' tie rule). The smallest
gap between an observed value and an arrangement that does not count shows
that the programs' single-precision steps cannot move a count. For
contrast, the P without groups (every arrangement of the 8 OTUs; the
occurrence-weighted one by 200,000 draws).

Run: /usr/bin/python3 tests/reference/kept_tests_otu_groups.py
"""
import itertools
import math
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from functional_single_tests import euclid, limiting, mantel, partial, reaches  # noqa: E402

LABELS = [0, 1, 0, 2, 1, 0, 2, 1]
GROUPS = [[k for k in range(8) if LABELS[k] == g] for g in range(3)]
W = np.array([
    [3, 0, 1, 0, 2, 0, 1, 0],
    [0, 2, 0, 1, 0, 3, 0, 1],
    [1, 0, 2, 0, 0, 1, 2, 0],
    [0, 1, 0, 3, 1, 0, 0, 2],
    [2, 0, 0, 1, 0, 2, 1, 0],
    [0, 3, 1, 0, 2, 0, 0, 1],
], dtype=float)
U = np.array([[0.7, 0.2, 0.1], [0.1, 0.8, 0.1], [0.5, 0.25, 0.25], [0.25, 0.25, 0.5],
              [0.2, 0.6, 0.2], [0.6, 0.3, 0.1], [0.1, 0.3, 0.6], [0.3, 0.5, 0.2]], np.float32).astype(float)
E = np.array([[1.2, 0.1], [0.7, 0.4], [0.7, 1.0], [0.9, 0.1], [0.6, 1.0], [0.2, 0.4]])
T = np.array([[0.9, 0.1], [0.2, 0.7], [0.6, 0.4], [0.3, 0.9], [0.8, 0.3], [0.1, 0.5]])
S = np.array([[1.0 if a == b else 0.0 for b in range(8)] for a in range(8)])
_S_UPPER = [0.8, 0.3, 0.55, 0.2, 0.65, 0.4, 0.15, 0.35, 0.6, 0.25, 0.7, 0.45, 0.9, 0.5, 0.1, 0.75, 0.3,
            0.05, 0.85, 0.6, 0.4, 0.2, 0.95, 0.35, 0.5, 0.15, 0.7, 0.45]
_k = 0
for a in range(8):
    for b in range(a + 1, 8):
        S[a, b] = S[b, a] = np.float32(_S_UPPER[_k])
        _k += 1
DE = euclid(E)
DT = euclid(T)
RTE = mantel(DE, DT)


def xe_statistics(order):
    DX = euclid(W @ U[order])
    rXE, rXT = mantel(DE, DX), mantel(DX, DT)
    return rXE, partial(rXE, rXT, RTE)


def within_group_arrangements():
    for parts in itertools.product(*(itertools.permutations(g) for g in GROUPS)):
        order = list(range(8))
        for g, p in zip(GROUPS, parts):
            for pos, otu in zip(g, p):
                order[pos] = otu
        yield order


def weighted_arrangements():
    """(order, probability) of the occurrence-weighted draws within groups."""
    counts = (W > 0).sum(axis=0)
    per_group = []
    for g in GROUPS:
        outcomes = []
        for seq in itertools.product(g, repeat=len(g)):
            left = {m: counts[m] for m in g}
            total = sum(left.values())
            p = 1.0
            for m in seq:
                if left[m] == 0:
                    p = 0.0
                    break
                p *= left[m] / total
                left[m] -= 1
                total -= 1
            if p > 0:
                outcomes.append((seq, p))
        per_group.append(outcomes)
    for parts in itertools.product(*per_group):
        order = list(range(8))
        prob = 1.0
        for g, (seq, p) in zip(GROUPS, parts):
            prob *= p
            for pos, otu in zip(g, seq):
                order[pos] = otu
        yield order, prob


def tally(observed, values, probs, tail):
    """P and the smallest gap (relative) to an arrangement that does not count."""
    p, gap = 0.0, math.inf
    for v, w in zip(values, probs):
        if reaches(v, observed, tail):
            p += w
        else:
            gap = min(gap, abs(v - observed) / max(1.0, abs(observed)))
    return p, gap


def main():
    print("r(TE) %.12f" % RTE)
    obs = xe_statistics(list(range(8)))
    print("observed r(XE) %.12f r(XE.T) %.12f" % obs)
    plain = list(within_group_arrangements())
    values = [xe_statistics(o) for o in plain]
    probs = [1.0 / len(plain)] * len(plain)
    print("within-group arrangements", len(plain))
    for s, name in enumerate(("r(XE)", "r(XE.T)")):
        p, gap = tally(obs[s], [v[s] for v in values], probs, "upper")
        print("plain %s exact P %.9f (%d/%d) smallest gap %.3g" % (name, p, round(p * len(plain)), len(plain), gap))
    weighted = list(weighted_arrangements())
    total = sum(w for _, w in weighted)
    wvalues = [xe_statistics(o) for o, _ in weighted]
    for s, name in enumerate(("r(XE)", "r(XE.T)")):
        p, gap = tally(obs[s], [v[s] for v in wvalues], [w for _, w in weighted], "upper")
        print("occurrence-weighted %s exact P %.9f smallest gap %.3g (%d outcomes, total probability %.12f)" %
              (name, p, gap, len(weighted), total))
    lobs, lper = limiting(W, S, False)
    print("observed limiting similarity %.12f per community %s" % (lobs, " ".join("%.9f" % v for v in lper)))
    lvals = [limiting(W, S[np.ix_(o, o)], False) for o in plain]
    p, gap = tally(lobs, [v for v, _ in lvals], probs, "lower")
    print("limiting similarity exact P %.9f (%d/%d) smallest gap %.3g" % (p, round(p * len(plain)), len(plain), gap))
    for c in range(W.shape[0]):
        p, gap = tally(lper[c], [per[c] for _, per in lvals], probs, "lower")
        print("community %d limiting exact P %.9f (%d/%d) smallest gap %.3g" % (c + 1, p, round(p * 72), 72, gap))
    # For contrast: without groups.
    every = [list(o) for o in itertools.permutations(range(8))]
    xe_free = [xe_statistics(o) for o in every]
    even = [1.0 / len(every)] * len(every)
    for s, name in enumerate(("r(XE)", "r(XE.T)")):
        p, _ = tally(obs[s], [v[s] for v in xe_free], even, "upper")
        print("without groups: plain %s exact P %.9f" % (name, p))
    p, _ = tally(lobs, [limiting(W, S[np.ix_(o, o)], False)[0] for o in every], even, "lower")
    print("without groups: limiting similarity exact P %.9f" % p)
    rng = np.random.default_rng(11)
    occ = [j for i in range(W.shape[0]) for j in range(8) if W[i, j] > 0]
    draws, hits = 200000, [0, 0]
    for _ in range(draws):
        order = list(rng.permutation(occ)[:8])
        v = xe_statistics(order)
        for s in range(2):
            hits[s] += reaches(v[s], obs[s])
    for s, name in enumerate(("r(XE)", "r(XE.T)")):
        print("without groups: occurrence-weighted %s P by %d draws %.4f" % (name, draws, hits[s] / draws))


if __name__ == "__main__":
    main()
