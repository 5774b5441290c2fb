#!/usr/bin/python3
"""Independent values for the further single-statistic permutation tests
(tests/functional/further_single_tests_test.cpp): the joint trait, belonging
and Rao test (Mantel form), the redundancy test, the partial correlations of
second and third order through the inverse correlation matrix, and Rao
entropies worked by hand.

The generator, lists, Mantel correlation, partial correlation, tie rule and
the 4 x 6 fixture (W, B, U, E, DE, selection) come from
functional_single_tests.py. Rao: Q = sum_ij p_i p_j d_ij, d = sqrt(1 - s).

Run: /usr/bin/python3 tests/reference/functional_further_tests.py
"""
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from functional_single_tests import (B, DE, SEL, U, W, Gen, euclid, mantel, partial, reaches,  # noqa: E402
                                     shuffle, traits)

# Similarities between the 6 OTUs of the fixture (upper triangle, row by row).
S_UPPER = [0.8, 0.3, 0.5, 0.1, 0.6, 0.4, 0.7, 0.2, 0.5, 0.9, 0.3, 0.6, 0.2, 0.4, 0.7]


def sym_one(n, cells):
    m = np.eye(n)
    k = 0
    for i in range(n):
        for j in range(i + 1, n):
            m[i, j] = m[j, i] = cells[k]
            k += 1
    return m


S = sym_one(6, np.float32(S_UPPER).astype(float))


def rao(x, s):
    x = np.where(x == -999, 0, x)
    tot = x.sum()
    if tot <= 0:
        return 0.0
    p = x / tot
    d = np.sqrt(np.maximum(0, 1 - s))
    return float(p @ d @ p)


def partial_inverse(R, x, y):
    """r(xy. all the others) = -P_xy / sqrt(P_xx P_yy), P = R^-1."""
    P = np.linalg.inv(R)
    return -P[x, y] / np.sqrt(P[x, x] * P[y, y])


# ---- the joint trait, belonging and Rao test (Mantel) -------------------------
def joint_stats(p):
    Bp, Up, Sp = B[p], U[p], S[np.ix_(p, p)]
    DT = euclid(traits(Bp))
    DX = euclid(W @ Up)
    R = np.array([1 / (1 - rao(W[i], Sp)) for i in range(4)])
    DR = np.abs(R[:, None] - R[None, :])
    rTE, rXE, rXT = mantel(DE, DT), mantel(DE, DX), mantel(DX, DT)
    rRE, rXR, rTR = mantel(DE, DR), mantel(DX, DR), mantel(DT, DR)
    rXE_T = partial(rXE, rXT, rTE)
    rXE_R, rTE_R, rXT_R = partial(rXE, rXR, rRE), partial(rTE, rTR, rRE), partial(rXT, rXR, rTR)
    rXE_TR = partial(rXE_R, rXT_R, rTE_R)
    # Order of the outputs: XE, TE, XE.T, RE, XE.TR.
    return [rXE, rTE, rXE_T, rRE, rXE_TR], [rTE, rXE, rXT, rRE, rXR, rTR]


def replay_traits(seed, n_iter, weighted):
    g = Gen(seed)
    obs, simple = joint_stats(np.arange(6))
    lst = [j + 1 for i in range(4) for j in range(6) if W[i, j] > 0] if weighted else list(range(1, 7))
    c = [1] * 5
    for _ in range(1, n_iter):
        shuffle(g, lst)
        v, _ = joint_stats(np.array(lst[:6]) - 1)
        for s in range(5):
            if reaches(v[s], obs[s]):
                c[s] += 1
    # Second order through the inverse of the 4 x 4 correlation matrix of X, E, T, R.
    rTE, rXE, rXT, rRE, rXR, rTR = simple
    R4 = np.array([[1, rXE, rXT, rXR], [rXE, 1, rTE, rRE], [rXT, rTE, 1, rTR], [rXR, rRE, rTR, 1]])
    return obs, c, partial_inverse(R4, 0, 1)


# ---- the redundancy test --------------------------------------------------------
D_GS = np.array([1 - np.sum((W[i] / W[i].sum()) ** 2) for i in range(4)])


def replay_redundancy(seed, n_iter, weighted):
    g = Gen(seed)
    obs = np.array([D_GS[i] - rao(W[i], S) for i in range(4)])
    lst = [j + 1 for i in range(4) for j in range(6) if W[i, j] > 0] if weighted else list(range(1, 7))
    c = [1] * 4
    for _ in range(1, n_iter):
        shuffle(g, lst)
        p = np.array(lst[:6]) - 1
        Sp = S[np.ix_(p, p)].astype(np.float32).astype(float)
        for i in range(4):
            if reaches(D_GS[i] - rao(W[i], Sp), obs[i]):
                c[i] += 1
    return obs, c


def main():
    np.set_printoptions(precision=10)
    # Fault 1: r(XE.TPC) from ten simple correlations.
    r = dict(XE=.6, XT=.5, XP=.4, XC=.3, ET=.4, EP=.3, EC=.2, TP=.5, TC=.6, PC=.7)
    R5 = np.array([[1, r["XE"], r["XT"], r["XP"], r["XC"]],
                   [r["XE"], 1, r["ET"], r["EP"], r["EC"]],
                   [r["XT"], r["ET"], 1, r["TP"], r["TC"]],
                   [r["XP"], r["EP"], r["TP"], 1, r["PC"]],
                   [r["XC"], r["EC"], r["TC"], r["PC"], 1]])
    print("r(XE.TPC) by the 5 x 5 inverse:", partial_inverse(R5, 0, 1))
    rPE_C = partial(r["EP"], r["PC"], r["EC"])
    R4 = R5[np.ix_([1, 2, 3, 4], [1, 2, 3, 4])]  # E, T, P, C
    rTE_PC = partial_inverse(R4, 0, 1)
    print("caller's r(PE.C):", rPE_C, " r(TE.PC):", rTE_PC)
    rXE_C, rXT_C, rXP_C = (partial(r["XE"], r["XC"], r["EC"]), partial(r["XT"], r["XC"], r["TC"]),
                           partial(r["XP"], r["XC"], r["PC"]))
    rPT_C = partial(r["TP"], r["PC"], r["TC"])
    rXE_PC = partial(rXE_C, rXP_C, rPE_C)
    print("r(PT.C):", rPT_C, " corrected r(XT.PC):", partial(rXT_C, rXP_C, rPT_C),
          " r(XE.TPC):", partial(rXE_PC, partial(rXT_C, rXP_C, rPT_C), rTE_PC))
    print("with r(PT) in place of r(PT.C): r(XT.PC):", partial(rXT_C, rXP_C, r["TP"]),
          " r(XE.TPC):", partial(rXE_PC, partial(rXT_C, rXP_C, r["TP"]), rTE_PC))
    # Rao by hand: s01 = 0.5, W (1, 1, 0): Q = 2 * 0.25 * sqrt(0.5).
    S3 = np.array([[1, .5, 0], [.5, 1, 0], [0, 0, 1]])
    q = rao(np.array([1., 1., 0.]), S3)
    print("Q:", q, " redundancy at D = 0.5:", 0.5 - q, " equivalent number at Q = 0.5:", 1 / (1 - 0.5))
    for weighted in (False, True):
        obs, c, inv = replay_traits(99, 40, weighted)
        print("Prob_ro_Traits seed 99 nIter 40 weighted", weighted, "observed", obs, "counts", c,
              "r(XE.TR) by the inverse", inv)
    for weighted in (False, True):
        obs, c = replay_redundancy(99, 40, weighted)
        print("Prob_Redundancy seed 99 nIter 40 weighted", weighted, "observed", obs, "counts", c)


if __name__ == "__main__":
    main()
