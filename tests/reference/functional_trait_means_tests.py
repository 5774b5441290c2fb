#!/usr/bin/python3
"""Community-weighted trait means with missing trait values in the r(TE)
single-statistic test (tests/functional/trait_means_tests_test.cpp),
independent of the C++ code.

T[i][j] over the OTUs k present in community i (W[i][k] neither 0 nor -999):
with every value b_kj present, the plain sum of w_ik b_kj; with some missing,
the mean over the OTUs with a value kept in the scale of the row, i.e.
(sum over included w b) * (sum over present w) / (sum over included w); no
OTU with a value: missing. Columns are then scaled to unit length over their
present cells; DT is Euclidean over the traits present in both communities
(a pair with none in common: 0). The generator is that of
functional_single_tests.py (imported from beside this file); the test
permutes the OTUs within the groups of the same missing selected traits.

Run: /usr/bin/python3 tests/reference/functional_trait_means_tests.py
"""
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import functional_single_tests as fs  # noqa: E402

MISSING = -999.0
W = fs.W
DE = fs.DE
SEL = np.array([1, 0, 1])

# B of the fixture with OTU 2's first trait missing, and the third trait
# missing for OTUs 1, 2 and 4 (community 3 holds only those: its cell is
# missing).
BM = fs.B.copy()
BM[1, 0] = MISSING
BM[0, 2] = BM[1, 2] = BM[3, 2] = MISSING


def means(Wm, Bm, sel):
    n, m = Wm.shape[0], Bm.shape[1]
    T = np.zeros((n, m))
    for i in range(n):
        present = [k for k in range(Wm.shape[1]) if Wm[i, k] != 0 and Wm[i, k] != MISSING]
        total = sum(Wm[i, k] for k in present)
        for j in range(m):
            if sel[j] != 1:
                continue
            inc = [k for k in present if Bm[k, j] != MISSING]
            if not inc:
                T[i, j] = MISSING
                continue
            s = sum(Wm[i, k] * Bm[k, j] for k in inc)
            w = sum(Wm[i, k] for k in inc)
            T[i, j] = s if len(inc) == len(present) else s * total / w
    return T


def normalise_mv(T):
    T = T.copy()
    for j in range(T.shape[1]):
        col = T[:, j]
        ok = col != MISSING
        norm = np.sqrt(np.sum(col[ok] ** 2))
        if norm > 0:
            col[ok] = col[ok] / norm
    return T


def euclid_mv(x):
    n = x.shape[0]
    d = np.zeros((n, n))
    for a in range(n):
        for b in range(n):
            ok = (x[a] != MISSING) & (x[b] != MISSING)
            d[a, b] = np.sqrt(np.sum((x[a, ok] - x[b, ok]) ** 2))
    return d


def r_te(Bm):
    return fs.mantel(DE, euclid_mv(normalise_mv(means(W, Bm, SEL))))


def pattern_groups(Bm, sel):
    """The positions (from 0) of the OTUs with the same missing selected
    traits, the groups in the order of their first OTU."""
    groups = {}
    for k in range(Bm.shape[0]):
        key = tuple(Bm[k, j] == MISSING for j in range(Bm.shape[1]) if sel[j] == 1)
        groups.setdefault(key, []).append(k)
    return sorted(groups.values())


def replay_te(seed, n_iter):
    """Each iteration: 1..6, then the entries of each group shuffled among
    its positions (the shuffle of fs.shuffle over those positions)."""
    g = fs.Gen(seed)
    obs = r_te(BM)
    groups = pattern_groups(BM, SEL)
    count = 1
    counts = []
    for _ in range(1, n_iter):
        lst = list(range(1, 7))
        for pos in groups:
            for i in range(len(pos) - 1):
                j = i + g.uniform_int(len(pos) - i)
                lst[pos[i]], lst[pos[j]] = lst[pos[j]], lst[pos[i]]
        p = np.array(lst) - 1
        if fs.reaches(r_te(BM[p]), obs):
            count += 1
        counts.append(count)
    return obs, counts


def main():
    np.set_printoptions(precision=12, linewidth=150)
    T = means(W, BM, SEL)
    print("T (raw) with missing values, traits 1 and 3:")
    print(T)
    # The same W scaled to unit rows: the means themselves.
    W1 = W / W.sum(axis=1, keepdims=True)
    print("T (raw) from unit rows:")
    print(means(W1, BM, SEL))
    print("DT upper:", fs.upper(euclid_mv(normalise_mv(T))))
    obs, counts = replay_te(2024, 40)
    print("Prob_roTE plain seed 2024 nIter 40 with missing values, OTUs permuted within %s: observed %.10g "
          "counts %s P %g" % ([[k + 1 for k in pos] for pos in pattern_groups(BM, SEL)], obs, counts, counts[-1] / 40))


if __name__ == "__main__":
    main()
