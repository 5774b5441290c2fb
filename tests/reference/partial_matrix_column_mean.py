"""Partial RV and Procrustes correlations whose controls have missing cells
or a column without variation.

The pipeline: the pooled control columns, each missing cell (NaN here) given
its column's mean over the present cells, every row kept; a column without
variation left out; principal components of their correlation matrix (the
columns centred and scaled to unit variance), those whose eigenvalue exceeds
1e-6 percent of the sum of the positive ones, at most floor((n - 2) / f) of
them; A and B replaced by their least-squares residuals on those scores with
an intercept; then RV = tr(A A' B B') / sqrt(tr((A A')^2) tr((B B')^2)) and
the Procrustes correlation = the sum of the singular values of A' B over
sqrt(tr(A' A) tr(B' B)), both on the centred residuals.

The first block repeats values that R (prcomp, lm, ade4's RV.rtest, vegan's
protest) gives for the complete fixture
(tests/reference/resemblance2_partial_matrix.out), as a check of the pipeline.

Run from the repository root:
  /usr/bin/python3 tests/reference/partial_matrix_column_mean.py > tests/reference/partial_matrix_column_mean.out
"""
import math

import numpy as np

NA = np.nan

A = np.array([[3, 5], [1, 3], [4, 5], [1, 8], [5, 9], [9, 7], [2, 9], [6, 3]], dtype=float)
B = np.array([[2, 2, 1], [7, 8, 4], [1, 4, 1], [8, 5, 4], [2, 9, 2], [8, 0, 1], [1, 4, 3], [8, 5, 5]],
             dtype=float)
C1 = np.array([[1, 2], [2, 1], [3, 2], [4, 1], [5, 2], [6, 1], [7, 2], [8, 1]], dtype=float)
C2first = np.array([[0], [0], [1], [1], [0], [0], [1], [1]], dtype=float)


def filled(C):
    C = C.copy()
    keep = []
    for j in range(C.shape[1]):
        col = C[:, j]
        present = ~np.isnan(col)
        col[~present] = col[present].mean()
        if np.ptp(col[present]) > 0:
            keep.append(j)
    return C[:, keep]


def residuals(M, C, f):
    n = M.shape[0]
    Mc = M - M.mean(axis=0)
    if C.shape[1] == 0:
        return Mc
    Z = (C - C.mean(axis=0)) / C.std(axis=0, ddof=1)
    lam, vec = np.linalg.eigh(Z.T @ Z / (n - 1))
    order = np.argsort(lam)[::-1]
    lam, vec = lam[order], vec[:, order]
    axes = int(np.sum(100 * lam / lam[lam > 0].sum() > 1e-6))
    k = max(0, min(axes, math.floor((n - 2) / f)))
    if k == 0:
        return Mc
    S = Z @ vec[:, :k]
    S = S - S.mean(axis=0)
    beta, *_ = np.linalg.lstsq(S, Mc, rcond=None)
    return Mc - S @ beta


def rv(a, b):
    a, b = a - a.mean(axis=0), b - b.mean(axis=0)
    sa, sb = a @ a.T, b @ b.T
    return float(np.sum(sa * sb) / math.sqrt(np.sum(sa * sa) * np.sum(sb * sb)))


def procrustes(a, b):
    a, b = a - a.mean(axis=0), b - b.mean(axis=0)
    return float(np.linalg.svd(a.T @ b, compute_uv=False).sum() / math.sqrt(np.sum(a * a) * np.sum(b * b)))


def both(a, b, C, f):
    C = filled(C)
    ra, rb = residuals(a, C, f), residuals(b, C, f)
    return rv(ra, rb), procrustes(ra, rb)


def block(title, values):
    print(title)
    for name, v in values:
        print("  %s %.10f" % (name, v))


# The complete fixture against R's values.
C = np.hstack([C1, C2first])
out = []
for f in (2, 3, 6, 7):
    r, p = both(A, B, C, f)
    out += [("rv_f%d" % f, r), ("procrustes_f%d" % f, p)]
block("complete", out)

# C1[2][0] (row 3 of the first control column) missing: the row keeps its
# place with the column's mean.
Cm = C.copy()
Cm[2, 0] = NA
out = []
for f in (2, 3):
    r, p = both(A, B, Cm, f)
    out += [("rv_f%d" % f, r), ("procrustes_f%d" % f, p)]
block("one missing control cell", out)

# Ten objects, the second control column present on 4 of them: over the 4
# rows alone the residual space of two components has one dimension (the
# coefficient is 1 whatever A and B).
A10 = np.array([[3, 5], [1, 3], [4, 5], [1, 8], [5, 9], [9, 7], [2, 9], [6, 3], [5, 1], [8, 4]], dtype=float)
B10 = np.array([[2, 2], [7, 8], [1, 4], [8, 5], [2, 9], [8, 0], [1, 4], [8, 5], [4, 6], [3, 3]], dtype=float)
C10 = np.array([[1, 4], [2, 7], [3, 5], [4, 9], [5, NA], [6, NA], [7, NA], [8, NA], [9, NA], [10, NA]],
               dtype=float)
r, p = both(A10, B10, C10, 2)
block("four of ten rows with the second control", [("rv", r), ("procrustes", p)])
