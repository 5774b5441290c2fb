"""Reference values for OTUs of one type that count once (fixture D).

A nominal trait t1 and a quantitative trait t2 of eight OTUs; types
(1, 1, 1, 2, 2, 2, 2, 2). OTU 1 has t1 only, equal to that of OTUs 2 and 3,
so its Gower similarity to each of them is 1 although 2 and 3 differ; OTUs 4
and 6 are equal on both traits, OTUs 7 and 8 have t1 only and equal.

Rule: two OTUs of a type are the same OTU when they lack the same traits and
their values on the others are equal; the fuzzy belonging counts each such
class of one type once. U[i][k] = mean over the classes of type k of the
similarity of i to the class (i itself, s = 1, for its own class), each row
then to unit sum. Here the classes are {4, 6} and {7, 8}: OTU 1 lacks t2,
which 2 and 3 have, so it is no duplicate of either.

- Gower: s = mean over the traits both OTUs have of the term (nominal: 1 if
  equal, else 0; quantitative: 1 - |a - b| / range, the range over the OTUs
  with a value), each term rounded to float, as the program stores its
  partial similarities, and s to float.
- X = W U (W as given); DX and DE Euclidean; r(XE) the Mantel correlation
  (the helpers of mean_similarity_pairs.py).
- "former": the earlier rule, an OTU whose similarity to an earlier OTU of its
  type is 1 counted as that OTU, in each order (for the note: it depends on
  the order).

Both OTU orders (as given, and reversed) give the same values.

Run from the repository root:
  /usr/bin/python3 tests/reference/duplicate_otus.py > tests/reference/duplicate_otus.out
"""
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from mean_similarity_pairs import MV, dist, f32, mantel  # noqa: E402

B = np.array([[1, MV], [1, 5], [1, 9], [2, 7], [2, 3], [2, 7], [3, MV], [3, MV]], dtype=float)
NOMINAL = [True, False]
TYPES = np.array([1, 1, 1, 2, 2, 2, 2, 2])
W = np.array([[3, 1, 0, 0, 2, 0, 1, 0], [0, 2, 1, 0, 0, 3, 0, 1], [1, 0, 0, 4, 1, 0, 2, 0],
              [0, 0, 2, 1, 0, 2, 0, 3], [2, 0, 1, 0, 3, 1, 0, 0], [0, 1, 0, 2, 0, 0, 1, 2]], dtype=float)
E = np.array([[0.5], [1.7], [2.2], [3.9], [4.1], [5.3]])


def gower(Bm):
    n, p = Bm.shape
    ranges = [np.ptp(Bm[Bm[:, j] != MV, j]) for j in range(p)]
    S = np.ones((n, n))
    for a in range(n):
        for b in range(a + 1, n):
            terms = []
            for j in range(p):
                if Bm[a, j] == MV or Bm[b, j] == MV:
                    continue
                if NOMINAL[j]:
                    terms.append(1.0 if Bm[a, j] == Bm[b, j] else 0.0)
                else:
                    terms.append(f32(1 - abs(Bm[a, j] - Bm[b, j]) / ranges[j]))
            assert terms
            S[a, b] = S[b, a] = f32(sum(terms) / len(terms))
    return S


def belonging(S, types, same):
    """same(i, j): i and j are one OTU of their type."""
    n = S.shape[0]
    groups = sorted(set(types))
    U = np.zeros((n, len(groups)))
    for g, grp in enumerate(groups):
        members = [j for j in range(n) if types[j] == grp]
        classes = []
        for j in members:
            for c in classes:
                if same(c[0], j):
                    c.append(j)
                    break
            else:
                classes.append([j])
        for i in range(n):
            terms = [S[i, i] if i in c else S[i, c[0]] for c in classes]
            U[i, g] = np.mean(terms)
    return U / U.sum(axis=1, keepdims=True)


def former_belonging(S, types):
    """The earlier rule: j after i (in the order given) with s = 1 is i."""
    n = S.shape[0]
    duplicate, representative = [False] * n, [-1] * n
    for i in range(n):
        if duplicate[i]:
            continue
        for j in range(i + 1, n):
            if not duplicate[j] and types[i] == types[j] and S[i, j] == 1:
                duplicate[j], representative[j] = True, i
    groups = sorted(set(types))
    U = np.zeros((n, len(groups)))
    for g, grp in enumerate(groups):
        count = sum(1 for j in range(n) if types[j] == grp and not duplicate[j])
        for i in range(n):
            for j in range(n):
                if types[j] != grp or (j != i and (duplicate[j] or j == representative[i])):
                    continue
                U[i, g] += S[i, j] / count
    return U / U.sum(axis=1, keepdims=True)


def values(order):
    Bm, Wm, types = B[order], W[:, order], TYPES[order]
    S = gower(Bm)
    U = belonging(S, types, lambda i, j: bool(np.all(Bm[i] == Bm[j])))
    X = Wm @ U
    Uf = former_belonging(S, types)
    DE = dist(E)
    return {"U": U, "X": X, "XE": mantel(dist(X), DE), "former.XE": mantel(dist(Wm @ Uf), DE)}


ORDERS = (("1 to 8", list(range(8))), ("8 to 1", list(range(7, -1, -1))))
results = [(title, values(order)) for title, order in ORDERS]
assert abs(results[0][1]["XE"] - results[1][1]["XE"]) < 1e-12
assert abs(results[0][1]["former.XE"] - results[1][1]["former.XE"]) > 1e-4

for title, v in results:
    print("fixture D, OTUs %s" % title)
    print("  XE %.10g" % v["XE"])
    print("  former.XE %.10g" % v["former.XE"])
    print("  U " + " ".join("%.9g" % x for x in v["U"].ravel()))
    print("  X " + " ".join("%.9g" % x for x in v["X"].ravel()))
