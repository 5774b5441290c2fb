#!/usr/bin/python3
"""Replays of the permutation tests of ordination dimensions and of the
randomization of variables (tests/resemblance/ordination_tests_test.cpp and
randomization_var_test.cpp).

The permutation lists are drawn again from libgsl itself through ctypes
(gsl_rng_mt19937, gsl_rng_uniform_int, forward swaps: list = 1..n, entry i
swapped with entry i + uniform_int(n - i)); the statistics are recomputed with
numpy from their definitions: cross products of the columns, their
eigenvalues, Pearson correlations, RVDIM and pseudo-F ratios.

Run: /usr/bin/python3 tests/reference/resemblance4_permutation_replays.py
"""
import ctypes
import ctypes.util

import numpy as np

gsl = ctypes.CDLL(ctypes.util.find_library("gsl") or "libgsl.so")
gsl.gsl_rng_alloc.restype = ctypes.c_void_p
gsl.gsl_rng_alloc.argtypes = [ctypes.c_void_p]
gsl.gsl_rng_set.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
gsl.gsl_rng_uniform_int.restype = ctypes.c_ulong
gsl.gsl_rng_uniform_int.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
MT = ctypes.c_void_p.in_dll(gsl, "gsl_rng_mt19937")


class Gen:
    def __init__(self, seed):
        self.r = gsl.gsl_rng_alloc(MT)
        gsl.gsl_rng_set(self.r, seed)

    def rnd_list(self, n):
        lst = list(range(1, n + 1))
        for i in range(n - 1):
            j = i + gsl.gsl_rng_uniform_int(self.r, n - i)
            lst[i], lst[j] = lst[j], lst[i]
        return lst


def permute_columns(g, A):
    n, p = A.shape
    out = np.empty_like(A)
    for j in range(p):
        lst = g.rnd_list(n)
        for i in range(n):
            out[i, j] = A[lst[i] - 1, j]
    return out


def retained(e, threshold=1e-6):
    e = np.sort(e)[::-1]
    s = e[e > 0].sum()
    if s <= 0:
        return e[:0]
    return e[100 * e / s > threshold]


def col_eigen(Y):
    return retained(np.linalg.eigvalsh(Y.T @ Y))


def rvdim(e, a):
    return e[a] / np.sqrt(np.sum(e[a:] ** 2))


def pseudo_f(e, a):
    K = len(e)
    if a > K - 2:
        return 0.0
    den = np.sum(e[a + 1:K - 1])
    return e[a] / den if a < K - 2 else float("nan")


def reaches(r, o):
    if not np.isfinite(r):
        return True
    return bool(r > o or abs(np.float32(r) - np.float32(o)) <= np.spacing(np.float32(max(abs(r), abs(o)))))


X = np.array([[3.1, 2.7, 1.4], [4.1, 1.8, 4.2], [5.9, 2.8, 1.3],
              [2.6, 4.5, 5.6], [5.3, 9.0, 2.3], [8.9, 7.1, 7.3]])
print("first list after seed 1:", Gen(1).rnd_list(5))

# --- randomization of variables: code 17, orientation 2, seed 1, 20 iterations
g = Gen(1)
O = np.corrcoef(X, rowvar=False)
count = np.ones((3, 3))
for t in range(2, 21):
    Q = np.corrcoef(permute_columns(g, X), rowvar=False)
    count += np.abs(Q) >= np.abs(O)
print("RandomizationVar r:", [round(O[i, j], 6) for i, j in ((0, 1), (0, 2), (1, 2))])
print("RandomizationVar P:", [count[i, j] / 20 for i, j in ((0, 1), (0, 2), (1, 2))])


# --- eigenvalue test: method 2, code 1, orientation 2, k, seed, nPerm
def eigen_test(X, k, seed, nperm):
    lam = np.sort(np.linalg.eigvalsh(X.T @ X))[::-1]
    F = [pseudo_f(lam[:k], a) for a in range(k)]
    g = Gen(seed)
    pe = np.ones(k)
    pf = np.ones(k)
    sums = np.zeros(max(k, X.shape[1]))
    literal = np.ones(k)
    M = 0
    for t in range(2, nperm + 1):
        e = col_eigen(permute_columns(g, X))
        M = len(e)
        sums[:M] += e
        for a in range(min(k, M)):
            if reaches(e[a], lam[a]):
                pe[a] += 1
                literal[a] += 1
            if reaches(pseudo_f(e, a), F[a]):
                pf[a] += 1
    literal[:min(k, M)] /= nperm
    pe /= nperm
    pf = [float("nan") if not np.isfinite(F[a]) else pf[a] / nperm for a in range(k)]
    mean = sums[:k] / (nperm - 1)
    flags = [1 if mean[a] >= lam[a] else 0 for a in range(k)]
    literal_flags = [1 if sums[a] / nperm >= lam[a] else 0 for a in range(k)]
    print("  (sums of random eigenvalues %s; flags from sum / nPerm: %s)" % (sums[:k], literal_flags))
    return lam, F, pe, pf, mean, flags, literal, M


lam, F, pe, pf, mean, flags, literal, M = eigen_test(X, 3, 1, 20)
print("Eigen lambda: %.8f %.8f %.8f" % tuple(lam))
print("Eigen P:", pe, "pseudo-F observed:", F, "P:", pf)
print("Eigen mean:", np.round(mean, 2), "flags:", flags)

lam, F, pe, pf, mean, flags, literal, M = eigen_test(X, 3, 1, 2)
print("Eigen with 2 permutations: P =", pe, "pseudo-F P =", pf, "flags =", flags, "(from sum / nPerm: 0, 1, 0)")
g = Gen(1)
Y = permute_columns(g, X)
print("  its permuted data:", Y.tolist())
print("  its eigenvalues:", col_eigen(Y).tolist())

Xs = np.array([[1.0, 2.0], [2.0, 6.0], [3.0, 4.0]])
lam, F, pe, pf, mean, flags, literal, M = eigen_test(Xs, 2, 9, 4)
print("Fault 1: last M =", M, "P =", pe, "literal =", literal, "pseudo-F P =", pf, "flags =", flags)
lam, F, pe, pf, mean, flags, literal, M = eigen_test(Xs, 2, 9, 2)
print("Fault 1 with 2 permutations: last M =", M, "P =", pe, "pseudo-F P =", pf, "flags =", flags)

# --- RVDIM test: same settings, k = 2
k = 2
w, V = np.linalg.eigh(X.T @ X)
order = np.argsort(w)[::-1]
lam, V = w[order], V[:, order]
Fl = V[:, :k].T            # loadings, k rows of p
G = (X @ V[:, :k]).T       # scores, k rows of n
obs = [rvdim(lam[:k], a) for a in range(k)]
resid = [sum(np.outer(G[b], Fl[b]) for b in range(a, k)) for a in range(k)]
g = Gen(1)
prob = np.ones(k)
eff = np.zeros(k, dtype=int)
for t in range(2, 21):
    rnd = []
    for a in range(k):
        e = col_eigen(permute_columns(g, resid[a]))
        M = len(e)
        rnd.append(rvdim(e, 0))
    for a in range(min(k, M)):
        eff[a] += 1
        if reaches(rnd[a], obs[a]):
            prob[a] += 1
print("RVDIM observed:", np.round(obs, 6), "P:", prob / (eff + 1), "effective:", eff)
print("loadings F:", Fl.tolist())
print("scores G:", G.tolist())

# --- the same with two permutations (the golden detail report)
g = Gen(1)
rnd = [rvdim(col_eigen(permute_columns(g, resid[a])), 0) for a in range(k)]
print("RVDIM with 2 permutations: random", np.round(rnd, 6), "P:", [1 if reaches(rnd[a], obs[a]) else 0.5 for a in range(k)])
print("  layers:", [np.round(np.outer(G[a], Fl[a]), 6).tolist() for a in range(k)])
