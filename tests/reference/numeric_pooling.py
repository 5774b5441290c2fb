#!/usr/bin/python3
"""Expected values of tests/numeric/pooling_test.cpp.

-999 is a missing value: it becomes NaN here, means and sums take the present
cells (numpy nanmean / nansum), and a cell without a present value is -999
again. A change is NaN once an operand is NaN.
"""
import warnings

import numpy as np
from numpy.lib.stride_tricks import sliding_window_view

M = -999.0
warnings.simplefilter("ignore", RuntimeWarning)  # nanmean of an all-missing window
np.set_printoptions(precision=17, linewidth=120)


def nan(a):
    a = np.array(a, dtype=float)
    a[a == M] = np.nan
    return a


def back(a):
    a = np.array(a, dtype=float)
    a[np.isnan(a)] = M
    return a


def pool_cols(A, labels, g, how):
    """Pools the columns of A by labels 1..g; how is 'mean' or 'sum'."""
    A = nan(A)
    out = np.full((A.shape[0], g), np.nan)
    for c in range(1, g + 1):
        part = A[:, np.array(labels) == c]
        present = (~np.isnan(part)).sum(axis=1)
        s = np.nansum(part, axis=1)
        v = s / np.where(present > 0, present, 1) if how == "mean" else s
        out[:, c - 1] = np.where(present > 0, v, np.nan)
    return out


def pool_both(A, rl, g, cl, h):
    """Means over the present cells of each (row group, column group) block,
    with the sums and counts."""
    A = nan(A)
    s = np.zeros((g, h)); n = np.zeros((g, h))
    for r in range(g):
        for c in range(h):
            block = A[np.ix_(np.array(rl) == r + 1, np.array(cl) == c + 1)]
            s[r, c] = np.nansum(block); n[r, c] = (~np.isnan(block)).sum()
    return s, n


def scaled(s, n):
    has = n > 0
    means = np.where(has, s / np.where(has, n, 1), np.nan)
    S, Mt = s[has].sum(), means[has].sum()
    return means * (S / Mt)


def change(A, labels, g):
    A = nan(A)
    out = np.zeros((A.shape[0], g))
    for j, c in enumerate(labels):
        if 1 <= c <= g:
            out[:, c - 1] = A[:, j] - out[:, c - 1]
    return out


def windows(A, w, axis):
    return np.nanmean(sliding_window_view(nan(A), w, axis=axis), axis=-1)


W = [[2, 4, 0, 1, 3, 5], [0, 0, 6, M, 2, 0], [1, M, M, 5, 0, 7], [0] * 6]
v1 = [10, 12, M, 15, 9, 13]
v2 = [1, 0, 0, 1, 1, 0]
v3 = [1, 2, 2, 2, 3, 1]
E = np.array([v1, v2]).T  # communities x variables
xyxzyx = [1, 2, 1, 3, 2, 1]
order1 = [1, 2, 3, 1, 2, 3]
order2 = [1, 1, 2, 2, 3, 3]

print("fixture pooled by x y x z y x, W:\n", back(pool_cols(W, xyxzyx, 3, "mean")))
print("E (rows pooled):\n", back(pool_cols(E.T, xyxzyx, 3, "mean").T))
print("change order 2, W:\n", back(change(W, order2, 3)))
print("E:\n", back(change(E.T, order2, 3).T))
print("change order 1, W:\n", back(change(W, order1, 3)))
print("E:\n", back(change(E.T, order1, 3).T))
c3 = change([v3], order2, 3)[0]
print("nominal v3, order 2:", np.where(np.isnan(c3), M, (c3 != 0).astype(float)))
print("window 2 along columns, W:\n", back(windows(W, 2, 1)))
print("window 2 along rows, E:\n", back(windows(E, 2, 0)))
print("window 2 on 1 3 5 7:", windows([[1, 3, 5, 7]], 2, 1))

# Form 1 on one row (2, 4, -999 | 5): means 3 and 5, sums 6 and 5.
s, n = pool_both([[2, 4, M, 5]], [1], 1, [1, 1, 1, 2], 2)
print("form 1 (2 4 -999 | 5):", scaled(s, n))
print("sums of (-999 0 -999 -999 2 0) by 1 2 1 3 2 1:",
      back(pool_cols([[M, 0, M, M, 2, 0]], xyxzyx, 3, "sum")))

# Two-way pooling: 4 rows in groups (1 2 1 2), 5 columns in groups (2 1 1 2 3).
A2 = [[1, 2, M, 4, M], [5, M, 7, 8, M], [9, 10, 11, 12, M], [M, 14, 15, 16, M]]
s, n = pool_both(A2, [1, 2, 1, 2], 2, [2, 1, 1, 2, 3], 3)
print("two-way sums\n", s, "\ncounts\n", n)
print("two-way means\n", back(np.where(n > 0, s / np.where(n > 0, n, 1), np.nan)))
print("two-way scaled\n", back(scaled(s, n)))
# The same table by rows (groups 1 2 1 2) and by columns (groups 2 1 1 2 3).
print("rows, sums\n", back(pool_cols(np.array(A2).T, [1, 2, 1, 2], 2, "sum").T))
print("rows, means\n", back(pool_cols(np.array(A2).T, [1, 2, 1, 2], 2, "mean").T))
print("cols, sums\n", back(pool_cols(A2, [2, 1, 1, 2, 3], 3, "sum")))
rs = np.nansum(nan(A2), axis=1)  # form 1 by columns: sums and counts per cell
cs = np.array([[np.nansum(r[np.array([2, 1, 1, 2, 3]) == c]) for c in (1, 2, 3)] for r in nan(A2)])
cn = np.array([[(~np.isnan(r[np.array([2, 1, 1, 2, 3]) == c])).sum() for c in (1, 2, 3)] for r in nan(A2)])
print("cols, scaled\n", back(scaled(cs, cn)))

print("change 1 4 10:", change([[1, 4, 10]], [1, 1, 1], 1)[0], " with 4 missing:",
      back(change([[1, M, 10]], [1, 1, 1], 1))[0])
