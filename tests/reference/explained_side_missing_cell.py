"""E exactly a linear function of T, with one cell missing.

Ten OTUs with four quantitative traits and a binary one (B below), eight
communities (W, OTUs as rows). T, the community means of the traits over W
taken as shares of each community's total, is formed here in double; E
(three variables in the same units) is an affine function of T's five
columns, written with ten significant digits, and its cell (c3, e2) is
missing. Every column of E lies in the span of T (with the intercept) over
its own rows, the largest residual share printed last: a partial removing T,
or T and R, of a side so explained is 0 by the rule.

Run from the repository root:
  /usr/bin/python3 tests/reference/explained_side_missing_cell.py > tests/reference/explained_side_missing_cell.out
"""
import numpy as np

B = np.array([
    [18, 6, 16, 12, 0], [12, 17, 6, 11, 0], [13, 18, 7, 10, 1], [18, 1, 6, 19, 0], [11, 10, 14, 16, 1],
    [15, 16, 5, 16, 1], [16, 3, 19, 14, 0], [5, 16, 9, 12, 0], [2, 3, 10, 7, 0], [6, 9, 10, 19, 0]], float)
W = np.array([
    [0, 3, 5, 2, 4, 5, 4, 3], [2, 3, 0, 2, 2, 0, 5, 0], [0, 0, 5, 4, 5, 0, 4, 2], [2, 0, 3, 4, 3, 0, 3, 0],
    [5, 5, 0, 3, 5, 5, 4, 3], [0, 4, 2, 0, 0, 3, 4, 3], [3, 5, 4, 2, 3, 3, 0, 0], [3, 2, 3, 0, 0, 0, 2, 4],
    [2, 2, 3, 5, 2, 3, 2, 3], [2, 3, 3, 4, 5, 0, 3, 2]], float)
T = (W / W.sum(axis=0)).T @ B
coef = np.array([[0.5, -1.2, 0.3, 2.0, 4.0], [1.0, 0.4, -0.7, 0.2, -3.0], [-0.3, 0.9, 1.1, -0.5, 1.5]])
E = T @ coef.T + np.array([10, 20, 30])
E = np.array([[float('%.10g' % v) for v in row] for row in E])
E[2, 1] = -999
for row in E:
    print(' '.join('%.10g' % v for v in row))
worst = 0.0
for j in range(3):
    rows = E[:, j] != -999
    X = np.column_stack([np.ones(rows.sum()), T[rows]])
    y = E[rows, j]
    fit = np.linalg.lstsq(X, y, rcond=None)[0]
    r = y - X @ fit
    worst = max(worst, (r @ r) / ((y - y.mean()) @ (y - y.mean())))
print('largest residual share', worst)
