"""r(XE.T) where E leaves T's components room beyond one direction.

The data of few_rows_of_e.py (12 OTUs, 5 traits, 20 communities); X, the
fuzzy-weighted composition of the 3 types H forms for it, as its report
prints it (6 significant digits); E as the session keeps it (6 significant
digits). T is the community means of the traits, W taken as shares of each
community's total. T's 5 components are its whole span (the limit is
trunc(18 / 2) = 9), so the residuals are those of a least-squares fit on T
with the intercept: X's over the 20 communities, each column of E's over
the communities it has values at. The coefficients take the residuals
centred over their present cells, missing cells 0:
  RV = ||X'E||^2 / (||X'X|| ||E'E||)           (Frobenius norms)
  Procrustes = sum of the singular values of X'E / sqrt(tr X'X tr E'E)
Designs:
  eight: e1 at c1, c3, c6, c9, c12, c15, c18 (few_rows_of_e.out's random
         values, 6 digits) and c20 (3.14159): 8 rows, one more than one
         direction;
  two:   e1 at its 7 rows and e2 complete beside it: the variables keep
         their relative scales.
  sevenA, sevenB: e1 at the 7 rows, two draws: one direction, the same
         coefficient for both (which H now leaves NA).

Run from the repository root:
  /usr/bin/python3 tests/reference/one_direction_of_e.py > tests/reference/one_direction_of_e.out
"""
import numpy as np

B = np.array([[11, 5, 13, 2, 3], [18, 4, 12, 19, 2], [17, 7, 2, 3, 14], [14, 3, 8, 3, 18], [14, 2, 19, 4, 8],
              [19, 2, 19, 19, 13], [2, 8, 2, 18, 5], [10, 14, 5, 18, 4], [19, 10, 18, 6, 4], [19, 19, 7, 12, 4],
              [18, 3, 19, 2, 20], [7, 16, 18, 14, 11]], dtype=float)
W = np.array([[int(v) for v in row.split()] for row in """0 0 0 0 4 4 0 0 3 0 0 0 3 0 0 5 0 0 2 0
0 0 0 0 0 2 3 0 0 0 0 3 2 0 0 0 2 0 0 2
0 0 1 0 0 2 2 0 0 2 0 1 1 4 0 3 0 0 0 0
0 0 0 0 0 0 0 0 5 0 0 1 0 0 0 1 0 2 0 3
5 3 0 0 3 0 0 2 0 0 0 0 0 1 3 0 3 0 3 0
1 1 1 1 0 0 0 2 0 1 0 0 0 1 0 0 5 2 3 2
0 0 4 0 0 0 4 1 0 5 4 0 0 3 0 0 0 0 0 0
2 1 5 4 4 2 5 0 1 0 0 1 0 0 1 5 0 0 4 0
0 5 0 1 0 0 0 2 0 5 1 0 1 0 0 2 2 4 0 0
2 5 0 0 1 3 0 2 0 4 4 0 5 5 3 0 0 5 0 0
0 0 5 3 3 0 4 0 2 0 4 0 0 0 1 0 5 0 5 4
2 0 0 1 0 0 0 0 3 0 1 5 0 0 2 0 0 4 0 1""".splitlines()], dtype=float)
X = np.array([[float(v) for v in row.split()] for row in """3.85599 4.03302 4.11099
4.85778 4.76792 5.3743
5.41914 5.55323 5.02763
3.26896 3.34073 3.39031
5.26174 4.82713 4.91113
4.6203 4.18242 4.19729
6.19639 6.2486 5.555
2.92572 2.99031 3.08397
5.06334 4.31635 4.62031
5.60269 5.74796 5.64935
4.62502 4.62571 4.74927
3.54458 3.7144 3.74102
4.16134 3.75113 4.08754
4.80519 4.64583 4.54898
3.21513 3.24164 3.54324
5.743 5.19048 5.06652
5.82543 5.40547 5.7691
5.39833 5.43292 6.16875
5.86181 5.52526 5.61293
4.31285 3.70794 3.9792""".splitlines()])
T = (W.T @ B) / W.sum(axis=0)[:, None]
n = T.shape[0]
F = np.hstack([np.ones((n, 1)), T])


def residuals(M):
    R = np.zeros_like(M)
    for j in range(M.shape[1]):
        rows = M[:, j] != -999
        beta, *_ = np.linalg.lstsq(F[rows], M[rows, j], rcond=None)
        R[rows, j] = M[rows, j] - F[rows] @ beta
        R[rows, j] -= R[rows, j].mean()
    return R


def coefficients(E):
    rx, re = residuals(X), residuals(E)
    xe = rx.T @ re
    rv = (xe ** 2).sum() / (np.linalg.norm(rx.T @ rx) * np.linalg.norm(re.T @ re))
    pr = np.linalg.svd(xe, compute_uv=False).sum() / np.sqrt((rx ** 2).sum() * (re ** 2).sum())
    return rv, pr


ROWS = [0, 2, 5, 8, 11, 14, 17]
e1 = {0: 2.04373, 2: 6.24066, 5: 9.00308, 8: 8.40436, 11: 4.79473, 14: 6.52978, 17: 7.99644}
e2 = [3.1, 7.4, 2.2, 9.8, 5.5, 1.3, 6.6, 4.4, 8.1, 2.9, 7.7, 5.0, 3.8, 9.1, 6.2, 1.9, 4.7, 8.8, 2.5, 6.9]
other = {0: 5.5, 2: 1.25, 5: 7.75, 8: 3.5, 11: 9.25, 14: 2.0, 17: 6.125}


def column(values):
    return np.array([[values.get(i, -999.0)] for i in range(n)])


designs = {
    "eight": column({**e1, 19: 3.14159}),
    "two": np.hstack([column(e1), np.array(e2)[:, None]]),
    "sevenA": column(e1),
    "sevenB": column(other),
}
for name, E in designs.items():
    rv, pr = coefficients(E)
    print("%s RV %.9g Procrustes %.9g" % (name, rv, pr))
