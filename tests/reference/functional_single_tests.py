#!/usr/bin/python3
"""Replays of the single-statistic permutation tests (tests/functional/
single_statistic_tests_test.cpp), independent of the C++ code.

The generator is numpy's MT19937 after _legacy_seeding (GSL's seeding of
MT19937; seed 0 runs as 4357); gsl_rng_uniform_int(r, n) is
raw // (0xffffffff // n) with results >= n rejected. Lists: RndList draws a
new 1..n and shuffles it (forward Fisher-Yates); RndListSpecified shuffles
the caller's list in place; the occurrence-weighted list holds j + 1 for each
W[i][j] > 0, community by community. Statistics are recomputed from their
definitions in double (the C++ code rounds some steps to float; ties are
compared within one single-precision ulp, so the counts agree).

Run: /usr/bin/python3 tests/reference/functional_single_tests.py
"""
import numpy as np


class Gen:
    def __init__(self, seed):
        self.bg = np.random.MT19937()
        self.bg._legacy_seeding(4357 if seed == 0 else seed)

    def uniform_int(self, n):
        scale = 0xFFFFFFFF // n
        while True:
            k = int(self.bg.random_raw()) // scale
            if k < n:
                return k


def shuffle(g, lst):
    for i in range(len(lst) - 1):
        j = i + g.uniform_int(len(lst) - i)
        lst[i], lst[j] = lst[j], lst[i]


def rnd_list(g, n):
    lst = list(range(1, n + 1))
    shuffle(g, lst)
    return lst


def upper(m):
    i, j = np.triu_indices(m.shape[0], 1)
    return m[i, j]


def mantel(a, b):
    u, v = upper(a) - upper(a).mean(), upper(b) - upper(b).mean()
    suu, svv = np.sum(u * u), np.sum(v * v)
    return 0.0 if suu == 0 or svv == 0 else np.sum(u * v) / np.sqrt(suu * svv)


def partial(rxy, rxz, ryz):
    if abs(abs(rxz) - 1) < 1e-9 or abs(abs(ryz) - 1) < 1e-9:
        return 0.0
    return (rxy - rxz * ryz) / (np.sqrt(1 - rxz * rxz) * np.sqrt(1 - ryz * ryz))


def ordered(x):
    u = int(np.float32(x).view(np.uint32))
    mag = u & 0x7FFFFFFF
    return -mag if u >> 31 else mag


def reaches(random, observed, tail="upper"):
    if np.isnan(random):
        return True
    if tail == "abs":
        random, observed = abs(random), abs(observed)
    if tail == "lower":
        random, observed = observed, random
    return abs(ordered(random) - ordered(observed)) <= 1 or random > observed


def sym(n, cells):
    m = np.zeros((n, n))
    k = 0
    for i in range(n):
        for j in range(i + 1, n):
            m[i, j] = m[j, i] = cells[k]
            k += 1
    return m


def euclid(x):
    n = x.shape[0]
    d = np.zeros((n, n))
    for a in range(n):
        for b in range(n):
            d[a, b] = np.sqrt(np.sum((x[a] - x[b]) ** 2))
    return d


# ---- lists -------------------------------------------------------------------
def lists():
    g = Gen(12345)
    lst = list(range(1, 11))
    shuffle(g, lst)
    a = list(lst)
    shuffle(g, lst)
    print("RndListSpecified seed 12345, n 10:", a, lst)
    g = Gen(12345)
    print("RndList seed 12345, n 10:", rnd_list(g, 10), rnd_list(g, 10))
    W = np.array([[1, 0, 2, 0], [0, 3, 1, 0], [1, 1, 0, 0]])
    occ = [j + 1 for i in range(3) for j in range(4) if W[i, j] > 0]
    g = Gen(12345)
    shuffle(g, occ)
    print("occurrence list shuffled once, seed 12345:", occ)


# ---- ProbMantel --------------------------------------------------------------
X5 = sym(5, [1, 2, 3, 4, 3, 2, 5, 4, 1, 2])
Y5 = sym(5, [2, 1, 4, 3, 2, 3, 6, 5, 2, 1])


def prob_mantel(A, B, seed, n_iter):
    g = Gen(seed)
    r0 = mantel(A, B)
    count = 1
    n = A.shape[0]
    for _ in range(1, n_iter):
        p = np.array(rnd_list(g, n)) - 1
        if reaches(mantel(A[np.ix_(p, p)], B), r0, "abs"):
            count += 1
    return r0, count / n_iter


# ---- the 4 x 6 fixture -------------------------------------------------------
W = np.array([[1, 0, 2, 0, 3, 1], [0, 3, 1, 0, 2, 0], [2, 1, 0, 1, 0, 0], [0, 0, 1, 2, 1, 3]], float)
B = np.array([[1.0, 0.5, 2.0], [0.2, 1.5, 1.0], [0.7, 0.1, 0.4], [1.3, 0.9, 0.0], [0.4, 0.6, 1.1],
              [0.9, 1.2, 0.3]], np.float32).astype(float)
SEL = np.array([1, 0, 1])
U = np.array([[1, 0, 0], [0.5, 0.5, 0], [0, 1, 0], [0, 0.3, 0.7], [0, 0, 1], [0.2, 0.2, 0.6]],
             np.float32).astype(float)
E = np.array([[0.5, 0.5], [0.9, 0.2], [0.1, 0.1], [0.6, 1.0]])
DE = euclid(E)
DP = sym(4, [0.3, 0.8, 0.5, 0.6, 0.2, 0.9])
DC = sym(4, [1.0, 0.4, 0.7, 0.2, 0.9, 0.5])


def traits(Bm):
    T = (W @ Bm) * SEL
    norm = np.sqrt(np.sum(T * T, axis=0))
    norm[norm == 0] = 1
    return T / norm


def dt_of(Bm):
    return euclid(traits(Bm))


def te_p(Bm, rPE):
    DT = dt_of(Bm)
    return partial(mantel(DE, DT), mantel(DP, DT), rPE)


def replay_te_p(seed, n_iter, weighted, fresh=False):
    rPE = mantel(DP, DE)
    g = Gen(seed)
    obs = te_p(B, rPE)
    lst = [j + 1 for i in range(4) for j in range(6) if W[i, j] > 0] if weighted else list(range(1, 7))
    count = 1
    counts = []
    for _ in range(1, n_iter):
        if fresh:
            lst = rnd_list(g, 6)
        else:
            shuffle(g, lst)
        p = np.array(lst[:6]) - 1
        if reaches(te_p(B[p], rPE), obs):
            count += 1
        counts.append(count)
    return rPE, obs, counts


def replay_xe_t(seed, n_iter):
    DT = dt_of(B)
    rTE = mantel(DE, DT)
    g = Gen(seed)

    def stats(Um):
        DX = euclid(W @ Um)
        rXE, rXT = mantel(DE, DX), mantel(DX, DT)
        return rXE, partial(rXE, rXT, rTE)

    obs = stats(U)
    c = [1, 1]
    counts = []
    for _ in range(1, n_iter):
        p = np.array(rnd_list(g, 6)) - 1
        v = stats(U[p])
        for s in range(2):
            if reaches(v[s], obs[s]):
                c[s] += 1
        counts.append(tuple(c))
    return rTE, obs, counts


# ---- limiting similarity -----------------------------------------------------
def limiting(Wm, S, dissim):
    vals = []
    per = []
    for w in Wm:
        pres = [i for i in range(len(w)) if w[i] != 0]
        if len(pres) < 2:
            per.append(0.0)
            continue
        rich = sum(1 for v in w if v > 0)
        tot = 0.0
        for s in pres:
            others = [t for t in pres if t != s]
            best = min(others, key=lambda t: S[s, t]) if dissim else max(others, key=lambda t: S[s, t])
            tot += S[s, best] * w[s] * w[best] if dissim else S[s, best] / (w[s] * w[best])
        per.append(tot / rich)
        vals.append(tot / rich)
    return (np.mean(vals) if vals else float("nan")), per


def replay_limiting(Wm, S, dissim, seed, n_iter):
    """Overall P, and per community the count on the limiting side and on
    the other side (observed arrangement included)."""
    g = Gen(seed)
    obs, per_obs = limiting(Wm, S, dissim)
    n = S.shape[0]
    side, other = ("upper", "lower") if dissim else ("lower", "upper")
    c = 1
    cs = [1] * len(per_obs)
    co = [1] * len(per_obs)
    for _ in range(1, n_iter):
        p = np.array(rnd_list(g, n)) - 1
        v, per = limiting(Wm, S[np.ix_(p, p)], dissim)
        if reaches(v, obs, side):
            c += 1
        for k in range(len(per)):
            cs[k] += reaches(per[k], per_obs[k], side)
            co[k] += reaches(per[k], per_obs[k], other)
    return obs, per_obs, c / n_iter, cs, co


def main():
    np.set_printoptions(precision=10)
    lists()
    print("ProbMantel x, y: r, P (seed 12345, 100):", prob_mantel(X5, Y5, 12345, 100))
    print("ProbMantel x, y: r, P (seed 1, 20):", prob_mantel(X5, Y5, 1, 20))
    S3 = sym(3, [0.8, 0.2, 0.5])
    print("limiting similarity (0.65):", limiting(np.array([[1, 1, 0], [0, 1, 1]], float), S3, False))
    print("fixture DT:", upper(dt_of(B)))
    print("fixture r(TE), r(PE), r(TE.P):", mantel(DE, dt_of(B)), mantel(DP, DE),
          te_p(B, mantel(DP, DE)))
    for weighted in (False, True):
        rPE, obs, counts = replay_te_p(2024, 40, weighted)
        print("Prob_roTE_P weighted=%d seed 2024 nIter 40: observed %.10g counts %s P %g" %
              (weighted, obs, counts, counts[-1] / 40))
    rPE, obs, counts = replay_te_p(7, 30, False, fresh=True)
    print("Prob_roTE_P plain (fresh lists) seed 7 nIter 30: counts %s P %g" % (counts, counts[-1] / 30))
    rTE, obs, counts = replay_xe_t(99, 40)
    print("Prob_ro_XE_T float seed 99 nIter 40: r(TE) %.10g observed %s counts %s P %g %g" %
          (rTE, obs, counts, counts[-1][0] / 40, counts[-1][1] / 40))
    Traw = (W @ B) * SEL
    print("r(TE) with T not normalised (traits 1 and 3):", mantel(DE, euclid(Traw)))
    Wl = W
    Sl = sym(6, [0.9, 0.1, 0.4, 0.3, 0.6, 0.2, 0.8, 0.5, 0.7, 0.35, 0.45, 0.15, 0.55, 0.25, 0.65])
    print("limiting similarity fixture seed 5 nIter 30:", replay_limiting(Wl, Sl, False, 5, 30))
    print("limiting dissimilarity fixture seed 5 nIter 30:", replay_limiting(Wl, 1 - Sl, True, 5, 30))


if __name__ == "__main__":
    main()
