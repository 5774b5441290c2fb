"""Reference values of tests/traitrank/constant_traits_test.cpp.

1. Criterion 10 r(TE) of fixture K's seven T subsets (q1, b, q2) under the
   Mantel correlation (Euclidean DT and DE), RV and Procrustes: T the
   community-weighted means over the OTUs with a value (W at unit totals),
   each column to unit length, E as it is. A trait that does not vary over
   the OTUs present (1 in every OTU; or 5 in every OTU present and 9 in an
   OTU of no community) has no variance in T: its column adds nothing to
   any T, so these are the values of every T with it as well.
2. Criterion 1's X = W U (W at unit totals, U the fuzzy belonging to the
   user's types) of the data of the test where every OTU has C1 = 5 and
   C2 = 1: the Gower similarity of any subset of C1 and C2 is 1 for every
   pair, U gives every OTU the same row, and X has no spread: its centred
   sum of squares is rounding (X formed in double) against its sum of
   squares. With W at unit totals in single precision (a row total 1 to
   within 6e-8), X spreads by the error of each row's total.

Run from the repository root:
  /usr/bin/python3 tests/reference/traitrank_constant_traits.py > tests/reference/traitrank_constant_traits.out
"""
import itertools
import math

import numpy as np

NA = np.nan

# ---- 1. fixture K ------------------------------------------------------------
B = {"q1": np.array([1, 2, 4, 7, 11.0]), "b": np.array([1, 0, 1, 1, 0.0]), "q2": np.array([10, NA, 14, 18, 11])}
W = np.array([[2, 1, 0, 0, 1], [0, 1, 3, 1, 0], [1, 0, 1, 2, 2], [0, 0, 1, 4, 1.0]])
E = np.array([[1, 0], [2, 1], [4, 1], [5, 3.0]])
subsets = [["q1"], ["b"], ["q2"], ["q1", "b"], ["q1", "q2"], ["b", "q2"], ["q1", "b", "q2"]]


def dist(M):
    M = M.reshape(M.shape[0], -1)
    n = M.shape[0]
    return np.array([[np.sqrt(np.sum((M[a] - M[c]) ** 2)) for c in range(n)] for a in range(n)])


def low(D):
    n = D.shape[0]
    return np.array([D[a, c] for c in range(n) for a in range(c + 1, n)])


def mantel(a, c):
    return float(np.corrcoef(low(a), low(c))[0, 1])


def centred(M):
    return M - M.mean(axis=0)


def rv(A, C):
    A, C = centred(A), centred(C)
    return np.sum((A.T @ C) ** 2) / np.sqrt(np.sum((A.T @ A) ** 2) * np.sum((C.T @ C) ** 2))


def procrustes(A, C):
    n = A.shape[0]
    A, C = centred(A), centred(C)
    A = A / np.sqrt(np.sum(A ** 2) / (n - 1))
    C = C / np.sqrt(np.sum(C ** 2) / (n - 1))
    return np.sum(np.linalg.svd(A.T @ C / (n - 1), compute_uv=False))


def means(traits, cols):
    W1 = W / W.sum(axis=1, keepdims=True)
    T = np.zeros((W.shape[0], len(cols)))
    for c, v in enumerate(cols):
        for i in range(W.shape[0]):
            k = (W1[i] != 0) & ~np.isnan(traits[v])
            T[i, c] = np.sum(W1[i, k] * traits[v][k]) / np.sum(W1[i, k])
    return T / np.sqrt(np.sum(T ** 2, axis=0))


print("== criterion 10, fixture K: subset, r(TE) Mantel, RV, Procrustes")
DE = dist(E)
for s in subsets:
    T = means(B, s)
    print("%-8s %.6f %.6f %.6f" % (" ".join(s), mantel(dist(T), DE), rv(E, T), procrustes(E, T)))

# The constant trait's column of T: the same value in every community, no
# spread (its range against its largest value).
for name, values in (("one", np.ones(5)), ("qc", np.full(5, 5.0))):
    col = means({name: values}, [name])[:, 0]
    print("%s column of T: range %.3g of %.6f" % (name, col.max() - col.min(), col.max()))

# ---- 2. criterion 1 with C1 and C2 the same in every OTU -----------------------
# The data of ConstantSideData in the test: q varies, C1 = 5, C2 = 1; eight
# OTUs of three types, seven communities.
q = np.array([1, 4, 2, 8, 5, 7, 3, 6.0])
types = np.array([1, 1, 2, 2, 2, 3, 3, 3])
W2 = np.array([[3, 7, 0, 1, 0, 2, 0, 5], [0, 2, 9, 0, 4, 0, 1, 0], [1, 0, 3, 3, 0, 6, 0, 2],
               [5, 0, 0, 2, 7, 0, 3, 1], [0, 1, 1, 0, 0, 4, 9, 3], [2, 6, 0, 0, 3, 1, 0, 7],
               [0, 0, 4, 5, 1, 0, 2, 0.0]])


def belonging(S, part):
    """Fuzzy belonging to the distinct members of each type (rows to unit sums)."""
    groups = sorted(set(part))
    U = np.zeros((S.shape[0], len(groups)))
    for g, grp in enumerate(groups):
        keep = []
        for j in np.where(part == grp)[0]:
            if not any(abs(S[j, k] - 1) < 1e-7 for k in keep):
                keep.append(j)
        U[:, g] = S[:, keep].sum(axis=1) / len(keep)
    return U / U.sum(axis=1, keepdims=True)


S = np.ones((8, 8))  # C1, C2 or both: every pair alike
U = belonging(S, types)
for dtype, label in ((np.float64, "double"), (np.float32, "single")):
    W1 = (W2.astype(dtype) / W2.astype(dtype).sum(axis=1, keepdims=True)).astype(dtype)
    X = W1.astype(np.float64) @ U
    ss = float(np.sum((X - X.mean(axis=0)) ** 2))
    spread = max((X[:, j].max() - X[:, j].min()) / np.abs(X[:, j]).max() for j in range(X.shape[1]))
    print("X from W at unit totals in %s: centred sum of squares %.3g of %.6f, largest relative range %.3g"
          % (label, ss, float(np.sum(X ** 2)), spread))
