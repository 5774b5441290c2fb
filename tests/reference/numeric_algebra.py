#!/usr/bin/python3
"""Expected values for tests/numeric/matrix_algebra_test.cpp, totals_test.cpp
and subsets_test.cpp, computed with numpy / itertools.

Products: -999 (the missing value) set to 0 and a plain numpy product, which
equals skipping every term with a missing operand. The rounding case sums term
by term in float32 (C in float) or float64 (C in double).

Run: /usr/bin/python3 tests/reference/numeric_algebra.py
"""
import itertools

import numpy as np

M = -999.0


def product_skipping_missing(A, B):
    A = np.array(A, dtype=float)
    B = np.array(B, dtype=float)
    return np.where(A == M, 0, A) @ np.where(B == M, 0, B)


def main():
    A = [[1, 2, M], [0.5, M, 4]]
    B = [[3, M], [1, 2], [5, 6]]
    print("product fixture:", product_skipping_missing(A, B).tolist())

    # Weighted mean: sum of A*B over included terms / sum of B over them.
    Aw = np.array([[2, 1, M], [0, 0, 0], [1, 1, 1]], dtype=float)
    Bw = np.array([[1, 1, M, 1], [3, -1, M, 1], [5, 0, M, 1]], dtype=float)
    inc = (Aw[:, :, None] != M) & (Bw[None, :, :] != M)
    S = np.where(inc, Aw[:, :, None] * Bw[None, :, :], 0).sum(axis=1)
    W = np.where(inc, np.broadcast_to(Bw[None, :, :], inc.shape), 0).sum(axis=1)
    with np.errstate(divide="ignore", invalid="ignore"):
        adj = np.where(W == 0, M, S / W)
    adj[:, 3] = 0  # column deselected by the mask
    print("adjust fixture S:", S.tolist())
    print("adjust fixture W:", W.tolist())
    print("adjust fixture (divisor 0 -> -999, col 3 deselected):", adj.tolist())

    # Rounding: A = (1e8, 4, 4), B = (1, 1, 1)^T.
    terms = [1e8, 4.0, 4.0]
    s32 = np.float32(0)
    for t in terms:
        s32 = np.float32(s32 + np.float64(t))
    s64 = 0.0
    for t in terms:
        s64 += t
    print("rounding, float C:", float(s32), " double C:", s64, " double sum to float:", float(np.float32(s64)))

    # Totals: float rows summed in float vs double.
    row = [16777216.0, 1.0, 1.0]
    f = np.float32(0)
    for x in row:
        f = np.float32(f + np.float32(x))
    print("row (2^24, 1, 1) float sum:", float(f), " double sum:", sum(row))

    T = np.array([[1, M, 2.5], [M, M, M], [4, 5, -1]])
    print("totals fixture rows:", T.sum(axis=1).tolist(), " MV:", np.where(T == M, 0, T).sum(axis=1).tolist())
    print("totals fixture cols:", T.sum(axis=0).tolist(), " MV:", np.where(T == M, 0, T).sum(axis=0).tolist())
    print("totals fixture total:", T.sum(), " MV:", np.where(T == M, 0, T).sum())

    for labels in ([5, 2, 5, 9, 2], [2000000000, -2000000000, 7, -2000000000, 2000000000, 0]):
        u = np.unique(labels)
        print("unique", labels, "->", len(u), u.tolist())

    # Subsets in lexicographic order, then the complement ascending.
    for n, k in ((4, 2), (4, 3), (5, 2)):
        rows = []
        for c in itertools.combinations(range(1, n + 1), k):
            rows.append(list(c) + [x for x in range(1, n + 1) if x not in c])
        print(f"subsets n={n} k={k}:", rows)


if __name__ == "__main__":
    main()
