#!/usr/bin/python3
"""Expected values for tests/simulator/*.cpp, written independently of the C++
code from the textual description of the community assembly simulator.

1. Preparation of traits and factor rows on small fixtures (numpy).
2. The chi-square table: df 2, largest distance 4 (scipy.stats.chi2.sf).
3. Replay of a small run (2 sites x 3 OTUs x 1 trait x 1 factor, 8 steps):
   GSL's MT19937 stream is numpy's MT19937 after _legacy_seeding(seed) for a
   seed other than 0; gsl_rng_uniform = raw / 2^32; gsl_rng_uniform_int(n) =
   raw // (0xffffffff // n), rejecting results >= n. Prints W after the
   colonisation and after the mortality of every step, P of every step, the
   factor values used and the community means.

Run: /usr/bin/python3 tests/reference/simulator_reference.py
"""
import math

import numpy as np
from scipy import stats


class Gen:
    def __init__(self, seed):
        self.bg = np.random.MT19937()
        self.bg._legacy_seeding(4357 if seed == 0 else seed)

    def raw(self):
        return int(self.bg.random_raw())

    def uniform(self):
        return self.raw() / 4294967296.0

    def uniform_int(self, n):
        scale = 0xFFFFFFFF // n
        while True:
            k = self.raw() // scale
            if k < n:
                return k


def prepare_traits(B):
    """Means and sd (divisor n-1), z-scores (divisor n), min and max; a
    constant column becomes 0 with sd 1."""
    B = np.array(B, dtype=np.float64)
    n, p = B.shape
    mean = np.zeros(p)
    sd = np.zeros(p)
    Z = np.zeros_like(B)
    for t in range(p):
        col = B[:, t]
        if np.all(col == col[0]):
            mean[t] = col[0]
            sd[t] = 1.0
            Z[:, t] = 0.0
            continue
        mean[t] = col.mean()
        sd[t] = col.std(ddof=1)
        Z[:, t] = (col - col.mean()) / col.std(ddof=0)
    Z = Z.astype(np.float32).astype(np.float64)
    return mean, sd, Z, Z.min(axis=0), Z.max(axis=0)


def standardize_rows(E):
    E = np.array(E, dtype=np.float64)
    out = np.zeros_like(E)
    for k in range(E.shape[0]):
        row = E[k]
        if np.all(row == row[0]):
            continue
        out[k] = (row - row.mean()) / row.std(ddof=0)
    return out


def section(title):
    print("\n# " + title)


def preparation():
    section("preparation")
    mean, sd, Z, lo, hi = prepare_traits([[1, 2, 0.1], [3, 2, 0.1], [5, 8, 0.1]])
    print("mean", [f"{x:.10g}" for x in mean])
    print("sd", [f"{x:.10g}" for x in sd])
    print("Z", [[f"{x:.8g}" for x in row] for row in Z])
    print("min", [f"{x:.8g}" for x in lo], "max", [f"{x:.8g}" for x in hi])
    print("rows", [[f"{x:.10g}" for x in row] for row in standardize_rows([[1, 2, 4], [0.3, 0.3, 0.3]])])


def table():
    section("chi-square table, df 2, largest distance 4")
    m = 4.0
    rng = 5 * m
    h = rng / 10000
    x = 0.0
    xs = []
    for k in range(10000):
        xs.append(x)
        x += h
    print("h", repr(h), "index of 2:", math.floor(2.0 / h), "x_1000", repr(xs[1000]))
    print("Q(x_1000, 2) = %.12g" % stats.chi2.sf(xs[1000], 2))
    print("Q(x_9999, 2) = %.12g" % stats.chi2.sf(xs[9999], 2))


def replay():
    section("replay: 2 sites, 3 OTUs, 1 trait, 1 factor, seed 21")
    sites, otus, traits, factors = 2, 3, 1, 1
    B_in = [[1.0], [2.0], [4.0]]
    E_in = [[0.5, 2.0]]
    resp = np.array([[0.5]])
    eff = np.array([[0.8]])
    nmax, threshold, dispersal, density, max_iter = 3, 0.3, 0.5, 0.3, 8
    mean, sd, B, lo, hi = prepare_traits(B_in)
    E = standardize_rows(E_in)
    capacity = nmax * sites
    df = 1
    g = Gen(21)
    W = np.zeros((sites, otus))
    N = np.zeros(sites, dtype=np.int64)
    total = 0
    recording = False
    rec_step = 0
    s_est = max_iter
    rng = 0.0
    h = 0.0
    tab = None
    prev = None
    full = False
    for step in range(1, max_iter + 1):
        M = resp @ E
        M = (M - mean[:, None]) / sd[:, None]
        D = np.zeros((sites, otus))
        for s in range(sites):
            for i in range(otus):
                D[s, i] = sum((B[i, t] - M[t, s]) ** 2 for t in range(traits))
        m = max(0.0, D.max())
        if step == 1 or m > rng:
            rng = 5 * m
            h = rng / 10000
            x = 0.0
            tab = []
            for k in range(10000):
                tab.append(stats.chi2.sf(x, df))
                x += h
        P = np.zeros((sites, otus))
        w = density if density != 0 else 1e-19
        for s in range(sites):
            q = 1.0 - N[s] / nmax
            if not q > 0:
                q = 1e-19
            qw = q ** w
            for i in range(otus):
                idx = 0 if not h > 0 else min(9999, math.floor(D[s, i] / h))
                P[s, i] = tab[idx] ** (1 - w) * qw
        if not recording and (total > threshold * nmax * sites or step > threshold * max_iter):
            recording = True
            rec_step = step
        net = 0
        for s in range(sites):
            if total >= capacity:
                continue
            k = g.uniform_int(otus)
            u1 = g.uniform()
            present = W[s, k] > 0
            if (u1 < dispersal) if present else (u1 > dispersal):
                u2 = g.uniform()
                if u2 < P[s, k]:
                    W[s, k] += 1
                    N[s] += 1
                    total += 1
                    net += 1
            full = total == capacity
        print(f"step {step} after colonisation W", W.astype(int).tolist())
        T = step + s_est if 0 < s_est < max_iter - step else max_iter
        died = False
        for s in range(sites):
            if N[s] <= 0:
                continue
            for i in range(otus):
                if not W[s, i] > 0:
                    continue
                pd = (1 - P[s, i]) / T
                j = 1
                while True:
                    if g.uniform() < pd:
                        W[s, i] -= 1
                        N[s] -= 1
                        total -= 1
                        net -= 1
                        died = True
                        full = False
                    if not W[s, i] > j:
                        break
                    j += 1
        if net > 0:
            s_est = (capacity - total) // net
        print(f"step {step} after mortality W", W.astype(int).tolist(), "died", died)
        print(f"step {step} P", [[f"{x:.10g}" for x in row] for row in P])
        print(f"step {step} E used", [f"{x:.10g}" for x in E[0]])
        rel = np.array([W[s] / W[s].sum() if W[s].sum() > 0 else np.zeros(otus) for s in range(sites)])
        cwm = rel @ B
        print(f"step {step} CWM", [f"{x:.10g}" for x in cwm[:, 0]])
        if step >= 2:
            E[:factors] += eff @ (cwm.T - prev)
        prev = cwm.T.copy()
        if full:
            break
    print("recording step", rec_step, "total", total)


if __name__ == "__main__":
    preparation()
    table()
    replay()
