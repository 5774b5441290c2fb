"""Statistics at the edge of their minimum of observations (3 plus the
variables partialled out), under the Mantel correlation.

Fixtures of the joint test: one OTU per community (W the identity), two
traits, each OTU with a value of some of them (T of a community is its OTU's
values, columns to unit length over the values present), one variable E,
crisp types U (OTU k in type k % 2), resemblance option 6 (Euclidean
distances over the variables present in both communities). A pair of
communities whose OTUs share no trait has no distance in DT; the statistics
on T are over the other pairs.

- three: 3 communities, both traits everywhere (3 pairs): r(XE), r(TE).
- four: 4 communities, traits {0}, {0}, {0, 1}, {1} (DT defines 4 of the 6
  pairs): r(XE) over the 6, r(TE) and r(XE.T) over the 4 (r(XE) and r(XT)
  inside it too).

Run from the repository root:
  /usr/bin/python3 tests/reference/minimum_observations.py > tests/reference/minimum_observations.out
"""
import math

import numpy as np

NA = np.nan


def dist(M):
    n = M.shape[0]
    D = np.full((n, n), NA)
    for a in range(n):
        for b in range(n):
            k = ~np.isnan(M[a]) & ~np.isnan(M[b])
            if k.any():
                D[a, b] = math.sqrt(np.sum((M[a, k] - M[b, k]) ** 2))
    return D


def pairs(D):
    n = D.shape[0]
    return np.array([D[a, b] for a in range(n) for b in range(a + 1, n)])


def r(a, b, keep):
    return float(np.corrcoef(pairs(a)[keep], pairs(b)[keep])[0, 1])


def pcr(xy, xz, yz):
    return (xy - xz * yz) / math.sqrt((1 - xz ** 2) * (1 - yz ** 2))


def case(B, e):
    n = B.shape[0]
    T = B / np.sqrt(np.nansum(B ** 2, axis=0))
    U = np.zeros((n, 2))
    for k in range(n):
        U[k, k % 2] = 1
    X = U  # W is the identity
    E = np.array(e, dtype=float).reshape(n, 1)
    DT, DX, DE = dist(T), dist(X), dist(E)
    everyPair = np.ones(n * (n - 1) // 2, dtype=bool)
    defined = ~np.isnan(pairs(DT))
    rXE = r(DX, DE, everyPair)
    rTE = r(DT, DE, defined)
    out = {"pairs_T": int(defined.sum()), "rXE": rXE, "rTE": rTE}
    if defined.sum() >= 4:
        out["rXE.T"] = pcr(r(DX, DE, defined), r(DX, DT, defined), rTE)
    return out


THREE_B = np.array([[1.0, 4.0], [2.0, 7.0], [5.0, 5.0]])
THREE_E = [0.5, 1.7, 3.9]
FOUR_B = np.array([[1.0, NA], [2.0, NA], [5.0, 3.0], [NA, 7.0]])
FOUR_E = [0.5, 1.7, 3.2, 3.9]

for name, B, e in (("three", THREE_B, THREE_E), ("four", FOUR_B, FOUR_E)):
    print("case " + name)
    for k, v in case(B, e).items():
        print(f"  {k} {v:.9f}" if isinstance(v, float) else f"  {k} {v}")

# K's criterion 9 on the data of traitrank_emptied_community.py cut to the
# communities 1, 2, 3 and 5 (the fifth holds only OTUs 2 and 6, which q2 does
# not type): q2 alone leaves the first three, whose 3 pairs give r(TE),
# r(XE) and r(XT) a value (r(XE.T) needs 4).
import contextlib
import io
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
with contextlib.redirect_stdout(io.StringIO()):  # it prints its own table
    import traitrank_emptied_community as k  # noqa: E402


def criterion9(cols, rows):
    W, E = k.W[rows], k.E[rows]
    otus = [i for i in range(6) if any(not np.isnan(k.B[v][i]) for v in cols)]
    Wk = W[:, otus]
    left = [c for c in range(len(rows)) if Wk[c].sum() > 0]
    X = (Wk @ k.belonging(k.gower(cols, otus), k.types[otus]))[left]
    saved = k.W
    k.W = W
    T = k.means(cols, left)
    k.W = saved
    DX, DE, DT = k.dist(X), k.dist(E[left]), k.dist(T)
    return {"left": len(left), "c9_rTE": k.r(DT, DE), "c9_rXE": k.r(DX, DE), "c9_rXT": k.r(DX, DT)}


print("case K three left")
for key, v in criterion9(["q2"], [0, 1, 2, 4]).items():
    print(f"  {key} {v:.9f}" if isinstance(v, float) else f"  {key} {v}")
