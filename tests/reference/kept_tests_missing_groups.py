#!/usr/bin/python3
"""Exact P of kept single-statistic tests when the OTUs are permuted only
among OTUs with the same pattern of missing trait values (the last tests
of tests/functional/further_single_tests_test.cpp): every one of the
3! * 3! * 2! = 72 arrangements within the patterns {0, 1, 2} (t1 missing),
{3, 4, 5} (t2 missing) and {6, 7} (complete) is enumerated, and for
contrast every one of the 8! arrangements of all the OTUs. W, U, E (taken
in single precision) and the patterns are those of
missing_pattern_permutations.py.

Statistics (upper tail), with X = W U[order], Euclidean distances DX, DE
between communities, r the Pearson correlation over the pairs i < j and
the partial correlation r(xy.z) = (r_xy - r_xz r_yz) / sqrt((1 - r_xz^2)
(1 - r_yz^2)):
- r(XE.P) = r(XE.P) with DP fixed, r(PE) from DP and DE;
- r(XE.TP) = r(r(XE.P), r(XT.P); r(TE.P)) with DT, DP fixed;
- Procrustes of X against E: the sum of the singular values of Xc' Ec,
  both centred and scaled to unit total sum of squares;
- redundancy of community i: D_i - Q_i, Q_i = sum_ab p_a p_b d(o_a, o_b),
  p the relative abundances of community i, d = sqrt(1 - s) from the
  similarities S (single precision), o the arrangement; D_i = 1.
An arrangement reaches the observed value when it is larger or within one
single-precision ulp. The Monte Carlo P of n lists approaches the exact one
with standard error sqrt(P (1 - P) / n).

Run: /usr/bin/python3 tests/reference/kept_tests_missing_groups.py
"""
import itertools
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from functional_single_tests import reaches, sym  # noqa: E402
from missing_pattern_permutations import U, W, arrangements, dist, mantel  # noqa: E402
from missing_pattern_permutations import E as E_DOUBLE  # noqa: E402

# E as the test holds it, in single precision.
E = E_DOUBLE.astype(np.float32).astype(float)

DP = sym(6, [0.3, 0.8, 0.5, 0.6, 0.2, 0.4, 0.9, 0.7, 0.1, 0.5, 0.6, 0.3, 0.8, 0.2, 0.4])
DT = sym(6, [0.5, 0.2, 0.9, 0.4, 0.7, 0.6, 0.1, 0.8, 0.3, 0.2, 0.5, 0.9, 0.4, 0.6, 0.3])
S_UPPER = [0.8, 0.3, 0.5, 0.1, 0.6, 0.4, 0.7,
           0.2, 0.5, 0.9, 0.3, 0.6, 0.2,
           0.4, 0.7, 0.1, 0.8, 0.5,
           0.3, 0.6, 0.2, 0.9,
           0.5, 0.4, 0.7,
           0.2, 0.6,
           0.3]
S = sym(8, np.float32(S_UPPER).astype(float)) + np.eye(8)
Dsq = np.sqrt(np.maximum(0.0, 1.0 - S))


def partial(rxy, rxz, ryz):
    return (rxy - rxz * ryz) / np.sqrt((1 - rxz * rxz) * (1 - ryz * ryz))


def centred_scaled(m):
    c = m - m.mean(axis=0)
    return c / np.sqrt((c ** 2).sum())


DE = dist(E)
rPE, rPT, rTE = mantel(DP, DE), mantel(DP, DT), mantel(DT, DE)
rTE_P = partial(rTE, rPT, rPE)
Ec = centred_scaled(E)
P = W / W.sum(axis=1, keepdims=True)


def statistics(order):
    X = W @ U[order]
    DX = dist(X)
    rXE, rXP, rXT = mantel(DX, DE), mantel(DX, DP), mantel(DX, DT)
    rXE_P = partial(rXE, rXP, rPE)
    rXE_TP = partial(rXE_P, partial(rXT, rXP, rPT), rTE_P)
    procrustes = np.linalg.svd(centred_scaled(X).T @ Ec, compute_uv=False).sum()
    d = Dsq[np.ix_(order, order)]
    redundancy = [1.0 - P[i] @ d @ P[i] for i in range(W.shape[0])]
    return [rXE_P, rXE_TP, procrustes] + redundancy


NAMES = ["r(XE.P)", "r(XE.TP)", "Procrustes(XE)"] + ["redundancy %d" % i for i in range(W.shape[0])]


observed = statistics(list(range(8)))
restricted = np.array([statistics(o) for o in arrangements()])
free = np.array([statistics(list(o)) for o in itertools.permutations(range(8))])
print("fixture: r(PE) %.17g r(PT) %.17g r(TE) %.17g r(TE.P) %.17g" % (rPE, rPT, rTE, rTE_P))
for s, name in enumerate(NAMES):
    hits = [reaches(v, observed[s]) for v in restricted[:, s]]
    allHits = sum(reaches(v, observed[s]) for v in free[:, s])
    # The nearest value on either side that is not a tie: no count hangs on rounding.
    gaps = [abs(v - observed[s]) for v in restricted[:, s] if abs(v - observed[s]) > 1e-12]
    print("%-14s observed %.9f exact P %d/%d = %.9f unrestricted P %d/%d = %.9f nearest other %.2e" %
          (name, observed[s], sum(hits), len(hits), sum(hits) / len(hits), allHits, len(free),
           allHits / len(free), min(gaps)))
