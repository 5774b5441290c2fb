# Reference values of the statistics on DT when some pairs of communities
# share no trait of T: such a pair has no distance, and every statistic on
# DT (r(TE), the partial r(XE.T)) is taken over the pairs that remain, the
# correlations without T (r(XE)) over the same pairs; fewer than 3 pairs
# left: not computable (nan).
#
# T[c][j] = sum w_ck b_kj / sum w_ck over the OTUs k present in community c
# whose value is present (-999 missing); no such OTU: the cell is missing.
# Columns to unit length over their present cells; DT Euclidean over the
# traits present in both communities; E centred and its columns to unit sum
# of squares for the example data, as it is for fixture N; DX Euclidean.
#
# Run from the repository root:
#   /usr/bin/python3 tests/reference/defined_pairs.py
# It writes tests/reference/defined_pairs.out and
# tests/reference/defined_pairs_perms.out (fixture N: every arrangement of
# its six OTUs, "list r(TE) r(XE.T)").
import itertools

import numpy as np

MV = -999.0


def read_matrix(path, rows):
    out = []
    with open(path) as f:
        for line in f:
            if len(out) == rows:
                break
            out.append([float(v) for v in line.split()])
    return np.array(out)


def cwm(W, B):
    c, n = W.shape
    T = np.zeros((c, B.shape[1]))
    for i in range(c):
        for j in range(B.shape[1]):
            ks = [k for k in range(n) if W[i, k] != 0 and B[k, j] != MV]
            T[i, j] = sum(W[i, k] * B[k, j] for k in ks) / sum(W[i, k] for k in ks) if ks else MV
    return T


def unit_length(T):
    T = T.copy()
    for j in range(T.shape[1]):
        keep = T[:, j] != MV
        s = np.sqrt(np.sum(T[keep, j] ** 2))
        if s > 0:
            T[keep, j] /= s
    return T


def pairs(c):
    return [(a, b) for a in range(c) for b in range(a + 1, c)]


def dist_t(T):
    """DT over the pairs that share a trait; None for the others."""
    d = {}
    for a, b in pairs(T.shape[0]):
        both = (T[a] != MV) & (T[b] != MV)
        d[(a, b)] = float(np.sqrt(np.sum((T[a, both] - T[b, both]) ** 2))) if both.any() else None
    return d


def dist(M):
    return {(a, b): float(np.sqrt(np.sum((M[a] - M[b]) ** 2))) for a, b in pairs(M.shape[0])}


def corr(x, y, keep):
    a = np.array([x[p] for p in keep])
    b = np.array([y[p] for p in keep])
    return float(np.corrcoef(a, b)[0, 1])


def statistics(DT, DE, DX):
    keep = [p for p in sorted(DT) if DT[p] is not None]
    if len(keep) < 3:
        return float("nan"), float("nan"), len(keep)
    rte, rxe, rxt = corr(DT, DE, keep), corr(DX, DE, keep), corr(DX, DT, keep)
    return rte, (rxe - rxt * rte) / np.sqrt((1 - rxt ** 2) * (1 - rte ** 2)), len(keep)


out = open("tests/reference/defined_pairs.out", "w")

# The example data with Height missing for species 1, 3, 6, 7, 8 and 9:
# plot P1 then holds no species with a height. Height alone; types by
# species, crisp: X = W (plots by species, as it is).
B = read_matrix("examples/grassland_B.txt", 12)
W = read_matrix("examples/grassland_W.txt", 12).T
E = read_matrix("examples/grassland_E.txt", 8)
for s in (1, 3, 6, 7, 8, 9):
    B[s - 1, 1] = MV
Ec = E - E.mean(axis=0)
Ec = Ec / np.sqrt(np.sum(Ec ** 2, axis=0))
W1 = W / W.sum(axis=1, keepdims=True)
T = unit_length(cwm(W1, B[:, [1]]))
rte, rxet, kept = statistics(dist_t(T), dist(Ec), dist(W))
out.write("examples, Height of species 1 3 6 7 8 9 missing, Height alone\n")
out.write("  pairs %d\n  TE %.10g\n  XE.T %.10g\n" % (kept, rte, rxet))
# The former rule (0 for a pair without a trait in common), for the notes.
DT0 = {p: (v if v is not None else 0.0) for p, v in dist_t(T).items()}
out.write("  former.TE %.10g\n" % corr(DT0, dist(Ec), sorted(DT0)))
# H leaves out the species without a height (no value for any selected
# trait: they cannot be typed): X is W over species 2, 4, 5, 10, 11 and 12.
# K's criterion 9 leaves them out the same way for the subset Height alone
# (XE: r(XE) over the pairs DT defines, which it prints).
typable = [k for k in range(12) if B[k, 1] != MV]
rte, rxet, kept = statistics(dist_t(T), dist(Ec), dist(W[:, typable]))
out.write("examples, Height missing, Height alone, species without a height left out\n")
out.write("  pairs %d\n  TE %.10g\n  XE.T %.10g\n" % (kept, rte, rxet))
defined = [p for p in sorted(dist_t(T)) if dist_t(T)[p] is not None]
out.write("  XE %.10g\n" % corr(dist(W[:, typable]), dist(Ec), defined))

# The same with the RV coefficient: P1 has no value of T, so T, E (as
# standardised over the 8 plots) and X are compared over the 7 other plots,
# each centred over them. The partial: the residuals of the regression on
# the first k principal components of the control (correlation matrix,
# k = min(components kept, floor((n - 2) / 2))).
def centred(M):
    return M - M.mean(axis=0)


def rv(A, B):
    A, B = centred(A), centred(B)
    return np.sum((A.T @ B) ** 2) / np.sqrt(np.sum((A.T @ A) ** 2) * np.sum((B.T @ B) ** 2))


def residuals_pc(A, C):
    Cs = (C - C.mean(axis=0)) / C.std(axis=0, ddof=1)
    ev, vec = np.linalg.eigh(np.atleast_2d(np.corrcoef(C.T)))
    order = np.argsort(ev)[::-1]
    ev, vec = ev[order], vec[:, order]
    kept = int(np.sum(ev > 1e-8 * np.sum(ev[ev > 0])))
    k = min(kept, (A.shape[0] - 2) // 2)
    S = Cs @ vec[:, :k]
    X = np.hstack([np.ones((A.shape[0], 1)), S])
    coef, *_ = np.linalg.lstsq(X, A, rcond=None)
    return A - X @ coef


typed = [i for i in range(8) if T[i, 0] != MV]
Tk, Ek, Xk = T[typed], Ec[typed], W[typed]
out.write("examples, Height of species 1 3 6 7 8 9 missing, Height alone, RV\n")
out.write("  communities %d\n  TE %.10g\n  XE.T %.10g\n"
          % (len(typed), rv(Tk, Ek), rv(residuals_pc(Xk, Tk), residuals_pc(Ek, Tk))))

Xk = W[typed][:, typable]
out.write("examples, Height missing, Height alone, RV, species without a height left out\n")
out.write("  communities %d\n  TE %.10g\n  XE.T %.10g\n"
          % (len(typed), rv(Tk, Ek), rv(residuals_pc(Xk, Tk), residuals_pc(Ek, Tk))))

# Fixture N: 6 OTUs, 5 communities, one trait missing for OTUs 2 and 5, two
# types, one variable. The observed T has every cell; an arrangement that
# brings OTUs 2 and 5 to the OTUs of c1 (1, 3), c3 (1, 5) or c5 (5, 6)
# leaves that community without a value: its 4 pairs are left out.
BN = np.array([[1.0], [MV], [2.5], [4.0], [MV], [3.0]])
WN = np.array([[3, 0, 2, 0, 0, 0], [0, 2, 0, 1, 0, 1], [1, 0, 0, 0, 4, 0], [0, 0, 1, 3, 0, 2],
               [0, 0, 0, 0, 1, 5]], dtype=float)
UN = np.array([[0.7, 0.3] if k % 2 == 0 else [0.3, 0.7] for k in range(6)])
EN = np.array([[0.5], [1.7], [2.2], [3.9], [4.1]])
DEN = dist(EN)


def arrangement(p):
    p = list(p)
    T = unit_length(cwm(WN / WN.sum(axis=1, keepdims=True), BN[p]))
    return statistics(dist_t(T), DEN, dist(WN @ UN[p]))


rte, rxet, kept = arrangement(range(6))
out.write("fixture N, observed\n  pairs %d\n  TE %.10g\n  XE.T %.10g\n" % (kept, rte, rxet))
with open("tests/reference/defined_pairs_perms.out", "w") as perms:
    for p in itertools.permutations(range(6)):
        rte, rxet, kept = arrangement(p)
        perms.write(" ".join(str(k + 1) for k in p) + " %.12g %.12g %d\n" % (rte, rxet, kept))
out.close()
