#!/usr/bin/python3
"""Replay of the simulator's test of one data set on its non-empty sites only
(tests/simulator/empty_sites_test.cpp), in numpy, independent of the C++ code.

Input: the raw files of the data set, written with 17 significant digits
(simulator_empty_sites/B_Simulated.txt, W_Simulated.txt, E_Simulated.txt).
The test: sites with no individual are dropped from W and E; W becomes the
relative composition; E (one factor, selected) is centred and divided by the
root of its sum of squares over the kept sites; DE, DY, DZ are Euclidean
distances of E, of the Beals-smoothed Y (mode 1, target excluded) and of the
smoothed Z (mode 2, rows of the co-occurrence matrix scaled to unit sum,
target excluded); crisp types (U = identity); Sb = Gower similarity of the
OTUs over the two traits (ranges over all OTUs). The joint test with Mantel
correlations, 49 iterations (the observed one counted), free permutations of
the OTUs drawn from MT19937 seeded with 777 (GSL's seeding = numpy's
_legacy_seeding), P = count / 49.

It also prints, for contrast, the observed r(TE) of the test on all sites
with the empty ones as all-zero rows (the old behaviour).

Run: /usr/bin/python3 tests/reference/simulator_empty_sites.py
"""
import os

import numpy as np

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "simulator_empty_sites")


def matrix(name):
    rows = []
    for line in open(os.path.join(HERE, name)):
        parts = line.split("\t")
        try:
            rows.append([float(v) for v in parts if v.strip()])
        except ValueError:
            break
        if not rows[-1]:
            rows.pop()
            break
    return np.array(rows)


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


def euclid(x):
    n = x.shape[0]
    d = np.zeros((n, n))
    for a in range(n):
        for b in range(n):
            d[a, b] = np.sqrt(np.sum((x[a] - x[b]) ** 2))
    return d


def upper(m):
    i, j = np.triu_indices(m.shape[0], 1)
    return m[i, j]


def mantel(a, b):
    u, v = upper(a) - upper(a).mean(), upper(b) - upper(b).mean()
    suu, svv = np.sum(u * u), np.sum(v * v)
    return float("nan") if suu == 0 or svv == 0 else np.sum(u * v) / np.sqrt(suu * svv)


def partial(rxy, rxz, ryz):
    if abs(rxz - 1) < 1e-9 or abs(ryz - 1) < 1e-9:
        return 0.0
    return (rxy - rxz * ryz) / (np.sqrt(1 - rxz * rxz) * np.sqrt(1 - ryz * ryz))


def beals(x, mode, flag):
    """Smoothing with the target OTU excluded (BealsIncludeOpt false)."""
    n, p = x.shape
    m = np.zeros((p, p))
    for s in range(n):
        for a in range(p):
            for b in range(p):
                if mode == 1 and x[s, b] > 0:
                    m[a, b] += x[s, a]
                elif mode == 2:
                    m[a, b] += x[s, a] * x[s, b]
    if mode != 2:
        for a in range(p):
            if m[a, a] > 0:
                for b in range(p):
                    if b != a:
                        m[a, b] /= m[a, a]
            m[a, a] = 1
    if flag:
        t = m.sum(axis=1)
        t[t == 0] = 1
        m = m / t[:, None]
    t = x.sum(axis=1)
    t[t == 0] = 1
    q = x / t[:, None]
    np.fill_diagonal(m, 0)
    g = m / (1 - m) if flag else m
    out = np.zeros((n, p))
    for i in range(n):
        for k in range(p):
            if q[i, k] == 1:
                continue
            out[i, k] = sum(q[i, j] / (1 - q[i, k]) * g[j, k] for j in range(p))
    return out


def gower(B):
    n, p = B.shape
    rng = B.max(axis=0) - B.min(axis=0)
    S = np.zeros((n, n))
    for i in range(n):
        for j in range(n):
            S[i, j] = np.mean(1 - np.abs(B[i] - B[j]) / rng)
    return S.astype(np.float32)


class Test:
    def __init__(self, B, W, E):
        self.B = B.astype(np.float32)
        self.W = W / W.sum(axis=1, keepdims=True)
        e = E - E.mean(axis=0)
        e = e / np.sqrt(np.sum(e * e, axis=0))
        self.DE = euclid(e)
        self.DY = euclid(beals(self.W, 1, False))
        self.DZ = euclid(beals(self.W, 2, True))
        self.Sb = gower(self.B.astype(np.float64))

    def statistics(self, order, observed):
        v = {}
        T = self.W @ self.B[order].astype(np.float64)
        norms = np.sqrt(np.sum(T * T, axis=0))
        norms[norms == 0] = 1
        DT = euclid(T / norms)
        DX = euclid(self.W)  # crisp types: X = W U, U the identity, permuted
        v["TE"], v["TY"], v["TZ"] = mantel(self.DE, DT), mantel(self.DY, DT), mantel(self.DZ, DT)
        v["XE"], v["XT"] = mantel(self.DE, DX), mantel(DX, DT)
        v["XY"], v["XZ"] = mantel(DX, self.DY), mantel(DX, self.DZ)
        v["XY.T"] = partial(v["XY"], v["XT"], v["TY"])
        v["XZ.T"] = partial(v["XZ"], v["XT"], v["TZ"])
        v["XE.T"] = partial(v["XE"], v["XT"], v["TE"])
        S = self.Sb[np.ix_(order, order)]
        if observed:  # 1 - s in single precision
            d = np.sqrt((np.float32(1) - S).astype(np.float64))
        else:
            d = np.sqrt(1.0 - S.astype(np.float64))
        R = np.array([w @ d @ w for w in self.W])
        R = 1 / (1 - R)
        DR = np.abs(R[:, None] - R[None, :])
        v["RE"], v["XR"], v["TR"] = mantel(self.DE, DR), mantel(DX, DR), mantel(DT, DR)
        v["XE.R"] = partial(v["XE"], v["XR"], v["RE"])
        v["TE.R"] = partial(v["TE"], v["TR"], v["RE"])
        v["XT.R"] = partial(v["XT"], v["XR"], v["TR"])
        v["XE.TR"] = partial(v["XE.R"], v["XT.R"], v["TE.R"])
        return v


NAMES = ["XE", "TE", "XE.T", "RE", "XE.TR", "TY", "TZ", "XY", "XZ", "XY.T", "XZ.T"]
PARTIALS = {"XE.T", "XY.T", "XZ.T", "XE.TR"}


def ordered(x):
    u = int(np.float32(x).view(np.uint32))
    mag = u & 0x7FFFFFFF
    return -mag if u >> 31 else mag


def reaches(random, observed, absolute):
    if np.isnan(random):
        return True
    if absolute:
        random, observed = abs(random), abs(observed)
    return abs(ordered(random) - ordered(observed)) <= 1 or random > observed


def main():
    B = matrix("B_Simulated.txt")
    W = matrix("W_Simulated.txt")
    E = matrix("E_Simulated.txt").T  # sites x factors
    kept = W.sum(axis=1) > 0
    print("sites", W.shape[0], "kept", int(kept.sum()), "left out", [i + 1 for i in np.where(~kept)[0]])
    test = Test(B, W[kept], E[kept])
    n = B.shape[0]
    observed = test.statistics(list(range(n)), True)
    counter = {s: 1 for s in NAMES}
    g = Gen(777)
    lst = list(range(1, n + 1))
    n_iter = 49
    for _ in range(1, n_iter):
        shuffle(g, lst)
        v = test.statistics([a - 1 for a in lst], False)
        for s in NAMES:
            if reaches(v[s], observed[s], s in PARTIALS):
                counter[s] += 1
    for s in NAMES:
        print(f"{s:6s} r {observed[s]: .10g}  count {counter[s]}  P {counter[s] / n_iter:.10g}")
    # The same data set with its empty sites kept as all-zero rows.
    rel = np.where(W.sum(axis=1, keepdims=True) > 0, W / np.maximum(W.sum(axis=1, keepdims=True), 1), 0)
    e = E - E.mean(axis=0)
    e = e / np.sqrt(np.sum(e * e, axis=0))
    T = rel @ B
    T = T / np.sqrt(np.sum(T * T, axis=0))
    print("all sites, empty rows kept: r(TE) %.10g" % mantel(euclid(e), euclid(T)))


main()
