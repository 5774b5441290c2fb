#!/usr/bin/python3
"""r(XE.TPC) observed on a 5-community fixture (tests/functional/
further_single_tests_test.cpp, PhylogenyConditioned.ObservedThirdOrder...):
the third-order partial Mantel correlation of DX and DE given DT, DP and DC,
taken from the inverse of the 5 x 5 matrix of simple Mantel correlations,
independent of the step-by-step chain the C++ code uses.

DX: Euclidean distances between the rows of X = W U (W raw abundances).
The caller's controls come from the same correlations: r(PE.C) first
order, r(PT) simple, r(TE.PC) from the 4 x 4 inverse of E, T, P, C.

Run: /usr/bin/python3 tests/reference/functional_xe_tpc.py
"""
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from functional_further_tests import partial_inverse  # noqa: E402
from functional_single_tests import euclid, mantel, partial  # noqa: E402

W = np.array([[1, 0, 2, 0, 3, 1],
              [0, 3, 1, 0, 2, 0],
              [2, 1, 0, 1, 0, 0],
              [0, 0, 1, 2, 1, 3],
              [1, 2, 0, 0, 1, 1]], dtype=float)
U = np.array([[1, 0, 0], [0.5, 0.5, 0], [0, 1, 0], [0, 0.3, 0.7], [0, 0, 1], [0.2, 0.2, 0.6]])


def sym5(cells):
    m = np.zeros((5, 5))
    k = 0
    for i in range(5):
        for j in range(i + 1, 5):
            m[i, j] = m[j, i] = cells[k]
            k += 1
    return m


# Upper triangles, row by row.
DE_UP = [0.5, 0.9, 0.4, 0.7, 0.6, 0.3, 0.8, 0.2, 1.0, 0.5]
DT_UP = [0.3, 0.7, 0.6, 0.2, 0.9, 0.4, 0.5, 0.8, 0.3, 0.6]
DP_UP = [0.2, 0.8, 0.5, 0.4, 0.6, 0.3, 0.9, 0.7, 0.1, 0.5]
DC_UP = [1.0, 0.4, 0.7, 0.2, 0.9, 0.5, 0.3, 0.6, 0.8, 0.4]


def main():
    DX = euclid(W @ U)
    D = {"X": DX, "E": sym5(DE_UP), "T": sym5(DT_UP), "P": sym5(DP_UP), "C": sym5(DC_UP)}
    order = "XETPC"
    R5 = np.array([[mantel(D[a], D[b]) for b in order] for a in order])
    r = lambda a, b: R5[order.index(a), order.index(b)]  # noqa: E731
    rPE_C = partial(r("P", "E"), r("P", "C"), r("E", "C"))
    rTE_PC = partial_inverse(R5[1:, 1:], 0, 1)  # E, T, P, C
    print("caller's r(PE.C):", repr(rPE_C), " r(PT):", repr(r("P", "T")), " r(TE.PC):", repr(rTE_PC))
    print("observed r(XE.TPC) by the 5 x 5 inverse:", repr(partial_inverse(R5, 0, 1)))
    # The literal chain with r(PT) in place of r(PT.C), for comparison.
    rXE_C, rXT_C, rXP_C = (partial(r("X", "E"), r("X", "C"), r("E", "C")),
                           partial(r("X", "T"), r("X", "C"), r("T", "C")),
                           partial(r("X", "P"), r("X", "C"), r("P", "C")))
    rXE_PC = partial(rXE_C, rXP_C, rPE_C)
    print("with r(PT) in place of r(PT.C):", repr(partial(rXE_PC, partial(rXT_C, rXP_C, r("P", "T")), rTE_PC)))


if __name__ == "__main__":
    main()
