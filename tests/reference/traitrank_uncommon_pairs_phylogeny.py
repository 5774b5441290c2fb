"""K's phylogenetic criteria (11 to 15) when DT lacks pairs of communities.

Six OTUs with q1 and q2: q2 missing for OTUs 2 and 6, q1 for OTU 5. Seven
communities: the fifth holds OTUs 2 and 6 (q1 only), the sixth OTU 5 (q2
only), the seventh OTU 6 (q1 only), so with q1 and q2 the pairs (5, 6) and
(6, 7) share no trait: DT has 19 of the 21 pairs. Every OTU has a value of
q1 or q2, so X and P are over every OTU and every pair.

The simple correlations printed keep their own pairs: ro(PT), ro(XT), ro(TE)
over the pairs DT defines, ro(PX), ro(XE), ro(PE) over every pair. Every
partial on T (PX.T, XE.T, TE.P, PE.T, XE.PT and the product XE.T * PX.T)
takes all of its correlations over the pairs DT defines; ro(XE.P) (no T)
over every pair. ro(XE.PT) is checked against the inverse correlation
matrix of (DX, DE, DP, DT) over the pairs DT defines.

Gower similarity between OTUs over the traits both have (OTU 5, q2 only,
shares no trait with OTUs 2 and 6, q1 only: those pairs take the mean
similarity of the other pairs), fuzzy belonging to the distinct members of
each type, X = W U; T the community means over the OTUs with a value,
columns to unit length, DT Euclidean over the traits both communities have;
the phylogeny: dissimilarities |i - j| / 5 between the OTUs, taxa the types,
Q the fuzzy belonging from the similarity 1 - d, P = W Q; DE Euclidean.

Run from the repository root:
  /usr/bin/python3 tests/reference/traitrank_uncommon_pairs_phylogeny.py > tests/reference/traitrank_uncommon_pairs_phylogeny.out
"""
import math

import numpy as np

NA = np.nan
B = {"q1": np.array([1, 2, 4, 7, NA, 5.0]), "q2": np.array([10, NA, 14, 18, 11, NA])}
types = np.array([1, 1, 2, 2, 3, 3])
W = np.array([[2, 1, 0, 0, 1, 0], [0, 1, 3, 1, 0, 0], [1, 0, 1, 2, 2, 0], [0, 0, 1, 4, 1, 0],
              [0, 3, 0, 0, 0, 2], [0, 0, 0, 0, 2, 0], [0, 0, 0, 0, 0, 3.0]])
E = np.array([[1, 0], [2, 1], [4, 1], [5, 3], [3, 3], [0, 2], [6, 1.0]])
C = W.shape[0]


def dist(M):
    """Euclidean distances over the variables present in both rows (NaN
    where none is)."""
    n = M.shape[0]
    D = np.zeros((n, n))
    for a in range(n):
        for b in range(n):
            k = ~np.isnan(M[a]) & ~np.isnan(M[b])
            D[a, b] = np.sqrt(np.sum((M[a, k] - M[b, k]) ** 2)) if k.any() else NA
    return D


def low(D, pairs):
    return np.array([D[a, b] for a, b in pairs])


def r(a, b, pairs):
    return float(np.corrcoef(low(a, pairs), low(b, pairs))[0, 1])


def pcr(xy, xz, yz):
    return (xy - xz * yz) / math.sqrt((1 - xz ** 2) * (1 - yz ** 2))


def gower(cols):
    n = 6
    S = np.full((n, n), np.nan)
    for a in range(n):
        for c in range(n):
            tot, cnt = 0.0, 0
            for v in cols:
                x, y = B[v][a], B[v][c]
                if np.isnan(x) or np.isnan(y):
                    continue
                tot += abs(x - y) / (np.nanmax(B[v]) - np.nanmin(B[v]))
                cnt += 1
            if cnt:
                S[a, c] = 1 - tot / cnt
        S[a, a] = 1
    return S


def mean_filled(S):
    upper = S[np.triu_indices(S.shape[0], 1)]
    S = S.copy()
    S[np.isnan(S)] = np.mean(upper[~np.isnan(upper)])
    return S


def belonging(S, part):
    groups = sorted(set(part))
    U = np.zeros((S.shape[0], len(groups)))
    for g, grp in enumerate(groups):
        keep = []
        for j in np.where(part == grp)[0]:
            if not any(abs(S[j, k] - 1) < 1e-7 for k in keep if not np.isnan(S[j, k])):
                keep.append(j)
        U[:, g] = np.nansum(S[:, keep], axis=1) / len(keep)
    return U / U.sum(axis=1, keepdims=True)


def means(cols):
    T = np.zeros((C, len(cols)))
    for c, v in enumerate(cols):
        for i in range(C):
            k = (W[i] != 0) & ~np.isnan(B[v])
            T[i, c] = np.sum(W[i, k] * B[v][k]) / np.sum(W[i, k]) if k.any() else NA
    return T / np.sqrt(np.nansum(T ** 2, axis=0))


cols = ["q1", "q2"]
F = np.array([[abs(i - j) / 5 for j in range(6)] for i in range(6)])
P = W @ belonging(1 - F, types)
X = W @ belonging(mean_filled(gower(cols)), types)
DP, DX, DE, DT = dist(P), dist(X), dist(E), dist(means(cols))
every = [(a, b) for b in range(C) for a in range(b + 1, C)]
defined = [(a, b) for a, b in every if not np.isnan(DT[a, b])]

rPT, rXT, rTE = r(DP, DT, defined), r(DX, DT, defined), r(DT, DE, defined)
rPX, rXE, rPE = r(DP, DX, every), r(DX, DE, every), r(DP, DE, every)
rPXt, rXEt, rPEt = r(DP, DX, defined), r(DX, DE, defined), r(DP, DE, defined)
PXT = pcr(rPXt, rXT, rPT)
XET = pcr(rXEt, rXT, rTE)
TEP = pcr(rTE, rPT, rPEt)
PET = pcr(rPEt, rPT, rTE)
XEP = pcr(rXE, rPX, rPE)
XEPT = pcr(XET, PXT, PET)
values = [rPT, rPX, rXT, PXT, rXE, rTE, XET, rPE, TEP, PET, XEP, XEPT, rPT * rTE, rPX * rXE, XET * PXT]

# ro(XE.PT) from the inverse correlation matrix over the pairs DT defines.
Rm = np.corrcoef(np.vstack([low(DX, defined), low(DE, defined), low(DP, defined), low(DT, defined)]))
Ri = np.linalg.inv(Rm)
assert abs(-Ri[0, 1] / math.sqrt(Ri[0, 0] * Ri[1, 1]) - XEPT) < 1e-12

names = ["PT", "PX", "XT", "PX.T", "XE", "TE", "XE.T", "PE", "TE.P", "PE.T", "XE.P", "XE.PT", "beta", "alphabeta",
         "alpha"]
print("subset q1 q2")
print(f"  pairs {len(every)}")
print(f"  defined {len(defined)}")
for n, v in zip(names, values):
    print(f"  {n} {v:.6f}")
print("partials on T with PX, XE and PE over every pair (mixing the pairs)")
mixed = [pcr(rPX, rXT, rPT), pcr(rXE, rXT, rTE), pcr(rTE, rPT, rPE), pcr(rPE, rPT, rTE)]
for n, v in zip(["PX.T", "XE.T", "TE.P", "PE.T"], mixed):
    print(f"  {n} {v:.6f}")
