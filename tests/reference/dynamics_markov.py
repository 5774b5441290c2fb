# Markov fitting of successions: transition matrices from pairs of releves
# (loss of a population shared among the others by their share in the later
# releve, gain drawn from them likewise), Markov releves carried forward lag
# by lag in one table, instability levels, Kruskal's stress between the
# distances among the observed and among the Markov releves, and the exact
# randomization test over all orders (count starts at 1, Kobs >= K).
import itertools
import math
import numpy as np


def fit(X, maxlag):
    n, p = X.shape
    A = X.sum(axis=1)
    Ts = []
    for L in range(1, maxlag + 1):
        S = np.zeros((p, p))
        m = n - L
        for t in range(m):
            a, b = X[t + L], X[t]
            W = np.zeros((p, p))
            for j in range(p):
                d = a[j] - b[j]
                W[j, j] = a[j]
                if A[t + L] > 0:
                    for k in range(p):
                        if k == j:
                            continue
                        if d < 0:
                            W[j, k] += abs(d) * a[k] / A[t + L]
                        else:
                            W[k, j] += abs(d) * a[k] / A[t + L]
            S += W
        T = S / m
        rs = T.sum(axis=1)
        rs[rs == 0] = 1
        Ts.append(T / rs[:, None])
    return Ts


def dist(M):
    n = len(M)
    return np.array([[np.sqrt(((M[i] - M[j]) ** 2).sum()) for j in range(n)] for i in range(n)])


def stress(A, B):
    iu = np.triu_indices(len(A), 1)
    a, b = A[iu], B[iu]
    den = (((a + b) / 2) ** 2).sum()
    return -1 if den == 0 else math.sqrt(((a - b) ** 2).sum() / den)


def kruskal(P, maxlag):
    Ts = fit(P, maxlag)
    Q = P.copy()
    out = []
    for L in range(1, maxlag + 1):
        Q = extend_one(Q, Ts, len(P), L)
        out.append(stress(dist(P), dist(Q)))
    return out


def extend_one(M, Ts, N, L):
    for s in range(L):
        i = s
        while i < N - L:
            M[i + L] = M[i] @ Ts[L - 1]
            i += L
    return M


X = np.array([[2., 2], [3, 1], [1, 3]])
Ts = fit(X, 2)
print("T1", Ts[0], "T2", Ts[1])
for lags in (1, 2):
    M = np.zeros((4, 2))
    M[:3] = X
    for L in range(1, lags + 1):
        M = extend_one(M, Ts, 4, L)
    print("N=4 lag", lags, "rows", M)
    D = [np.sqrt(((M[j] - M[j + 1]) ** 2).sum()) for j in range(3)]
    print(" D", D, "pct", [100 * d / D[0] for d in D])
M = np.zeros((10, 2))
M[:3] = X
M = extend_one(M, Ts, 10, 1)
pct = [100 * np.sqrt(((M[j] - M[j + 1]) ** 2).sum()) / np.sqrt(((M[0] - M[1]) ** 2).sum()) for j in range(9)]
print("N=10 first below 1%: releve", next(j + 2 for j, v in enumerate(pct) if v < 1.0))
print("Kobs lag 1", kruskal(X, 1))

Y = np.array([[5., 1, 0], [3, 2, 1], [2, 2, 2], [1, 2, 4]])
kobs = kruskal(Y, 2)
print("Kobs", kobs)
counts = [0, 0]
sums = [0.0, 0.0]
orders = list(itertools.permutations(range(4)))
for o in orders:
    k = kruskal(Y[list(o)], 2)
    for L in range(2):
        counts[L] += kobs[L] >= k[L]
        sums[L] += k[L]
print("exact P", [c / 24 for c in counts], "mean K", [s / 24 for s in sums], "1/n!", "%g" % (1 / 24))
