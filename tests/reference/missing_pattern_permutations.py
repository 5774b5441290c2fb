"""Exact P of r(TE) and r(XE) (Mantel, Euclidean distances, upper tail) when
the OTUs are permuted only among OTUs with the same pattern of missing trait
values: every one of the 3! * 3! * 2! = 72 restricted arrangements of the
fixture of tests/functional/missing_pattern_groups_test.cpp is enumerated.
The joint test's Monte Carlo P must approach these values; for contrast,
the P of r(XE) over all 8! arrangements.

T: each community's mean of each trait over its OTUs with a value, weighted
by the abundances; columns scaled to unit length. X = W U. DT, DX, DE:
Euclidean distances between communities. r: Pearson correlation over the
pairs i < j. An arrangement counts when its r reaches the observed one
(within 1e-9 relative). Run: python3 missing_pattern_permutations.py
"""
import itertools

import numpy as np

M = -999.0
B = np.array([[M, 2.0], [M, 5.0], [M, 3.5], [1.0, M], [4.0, M], [2.5, M], [3.0, 1.0], [6.0, 4.5]])
W = np.array([
    [3, 0, 1, 2, 0, 0, 1, 0],
    [0, 2, 0, 0, 3, 1, 0, 1],
    [1, 1, 0, 0, 0, 2, 2, 0],
    [0, 0, 4, 1, 1, 0, 0, 2],
    [2, 0, 0, 0, 1, 0, 0, 3],
    [0, 3, 1, 2, 0, 1, 1, 0],
], dtype=float)
U = np.array([[0.7, 0.2, 0.1], [0.1, 0.8, 0.1], [0.3, 0.3, 0.4], [0.6, 0.1, 0.3],
              [0.2, 0.2, 0.6], [0.1, 0.6, 0.3], [0.5, 0.4, 0.1], [0.05, 0.15, 0.8]])
E = np.array([[0.1, 2.0], [0.9, 1.1], [0.4, 0.3], [1.3, 1.7], [0.7, 0.2], [0.2, 1.4]])
GROUPS = [[0, 1, 2], [3, 4, 5], [6, 7]]  # t1 missing, t2 missing, complete


def dist(m):
    return np.sqrt(((m[:, None, :] - m[None, :, :]) ** 2).sum(axis=2))


def mantel(a, b):
    iu = np.triu_indices(a.shape[0], 1)
    return np.corrcoef(a[iu], b[iu])[0, 1]


DE = dist(E)


def statistics(order):
    Bp, Up = B[order], U[order]
    present = Bp != M
    T = (W @ np.where(present, Bp, 0.0)) / (W @ present)
    T = T / np.sqrt((T ** 2).sum(axis=0))
    return mantel(dist(T), DE), mantel(dist(W @ Up), DE)


def arrangements():
    for a, b, c in itertools.product(*(itertools.permutations(g) for g in GROUPS)):
        yield list(a) + list(b) + list(c)


if __name__ == "__main__":
    observed = statistics(list(range(8)))
    values = np.array([statistics(order) for order in arrangements()])
    reach = values >= observed - 1e-9 * np.maximum(1.0, np.abs(observed))
    print("arrangements", len(values))
    print("observed r(TE) %.9f r(XE) %.9f" % observed)
    print("exact P r(TE) %d/%d = %.9f" % (reach[:, 0].sum(), len(values), reach[:, 0].mean()))
    print("exact P r(XE) %d/%d = %.9f" % (reach[:, 1].sum(), len(values), reach[:, 1].mean()))
    # For contrast, r(XE) over every arrangement of the 8 OTUs (X reads no trait).
    free = np.array([mantel(dist(W @ U[list(order)]), DE) for order in itertools.permutations(range(8))])
    count = (free >= observed[1] - 1e-9 * max(1.0, abs(observed[1]))).sum()
    print("unrestricted P r(XE) %d/%d = %.9f" % (count, len(free), count / len(free)))
