"""K's criteria on a subset that leaves a community without a typed OTU.

Six OTUs with q1 and q2 (q2 missing for OTUs 2 and 6), six communities; the
fifth holds only OTUs 2 and 6, so q2 alone types neither and leaves that
community without a typed OTU: it has no composition X, no Z, and no T. The
values below are over the five communities left (their pairs under Mantel,
their rows under RV and Procrustes), E in the same units (DE of two
communities does not depend on a third). Gower similarity over the typed
OTUs, fuzzy belonging to the distinct members of each of the user's types,
X = W U over the typed OTUs, Z the Beals smoothing (cross products, rows to
unit sums, target included) of W over the typed OTUs; T the community means
over the OTUs with a value, columns to unit length. The same numbers follow
from the data without the fifth community. Names: c1 r(XE) of criterion 1 (Mantel,
RV, Procrustes), c18 r(XZ) of criterion 18, c9 the correlations of
criterion 9, c10_totals r(TE) of criterion 10 with T the trait totals of W
as it is; left the number of communities left. Blocks "partition 2/3":
criterion 1 with W through the data partition first; "many communities":
criteria 1 and 10 on 600 communities, E standardised, with and without a
-999 in E, and criteria 9, 16 and 17 there.

Run from the repository root:
  /usr/bin/python3 tests/reference/traitrank_emptied_community.py > tests/reference/traitrank_emptied_community.out
"""
import math

import numpy as np

NA = np.nan
B = {"q1": np.array([1, 2, 4, 7, 11, 5.0]), "q2": np.array([10, NA, 14, 18, 11, NA])}
types = np.array([1, 1, 2, 2, 3, 3])
W = np.array([[2, 1, 0, 0, 1, 0], [0, 1, 3, 1, 0, 0], [1, 0, 1, 2, 2, 0], [0, 0, 1, 4, 1, 0],
              [0, 3, 0, 0, 0, 2], [1, 0, 0, 2, 0, 1.0]])
E = np.array([[1, 0], [2, 1], [4, 1], [5, 3], [3, 3], [0, 2.0]])


def dist(M):
    """Euclidean distances over the variables present in both rows."""
    M = M.reshape(M.shape[0], -1)
    n = M.shape[0]
    return np.array([[np.sqrt(np.nansum((M[a] - M[b]) ** 2)) for b in range(n)] for a in range(n)])


def low(D):
    n = D.shape[0]
    return np.array([D[a, b] for b in range(n) for a in range(b + 1, n)])


def r(a, b):
    return float(np.corrcoef(low(a), low(b))[0, 1])


def pcr(xy, xz, yz):
    return (xy - xz * yz) / math.sqrt((1 - xz ** 2) * (1 - yz ** 2))


def gower(cols, otus):
    n = len(otus)
    S = np.full((n, n), np.nan)
    for a in range(n):
        for c in range(n):
            tot, cnt = 0.0, 0
            for v in cols:
                x, y = B[v][otus[a]], B[v][otus[c]]
                if np.isnan(x) or np.isnan(y):
                    continue
                tot += abs(x - y) / (np.nanmax(B[v]) - np.nanmin(B[v]))
                cnt += 1
            if cnt:
                S[a, c] = 1 - tot / cnt
        S[a, a] = 1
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


def beals(x):
    """Cross products, rows to unit sums, target included."""
    m = x.T @ x
    t = m.sum(axis=1)
    t[t == 0] = 1
    m = m / t[:, None]
    s = x.sum(axis=1)
    s[s == 0] = 1
    return (x / s[:, None]) @ m


def centred(M):
    return M - M.mean(axis=0)


def rv(A, Bm):
    A, Bm = centred(A), centred(Bm)
    return np.sum((A.T @ Bm) ** 2) / np.sqrt(np.sum((A.T @ A) ** 2) * np.sum((Bm.T @ Bm) ** 2))


def procrustes(A, Bm):
    n = A.shape[0]
    A, Bm = centred(A), centred(Bm)
    A = A / np.sqrt(np.sum(A ** 2) / (n - 1))
    Bm = Bm / np.sqrt(np.sum(Bm ** 2) / (n - 1))
    return np.sum(np.linalg.svd(A.T @ Bm / (n - 1), compute_uv=False))


def means(cols, rows):
    T = np.zeros((len(rows), len(cols)))
    for c, v in enumerate(cols):
        for a, i in enumerate(rows):
            k = (W[i] != 0) & ~np.isnan(B[v])
            T[a, c] = np.sum(W[i, k] * B[v][k]) / np.sum(W[i, k]) if k.any() else NA
    return T / np.sqrt(np.nansum(T ** 2, axis=0))


def totals(cols, rows):
    """T as trait totals of W as it is, over the OTUs with a value; columns
    to unit length."""
    T = np.zeros((len(rows), len(cols)))
    for c, v in enumerate(cols):
        for a, i in enumerate(rows):
            k = (W[i] != 0) & ~np.isnan(B[v])
            T[a, c] = np.sum(W[i, k] * B[v][k]) if k.any() else NA
    return T / np.sqrt(np.nansum(T ** 2, axis=0))


def values(cols):
    otus = [i for i in range(6) if any(not np.isnan(B[v][i]) for v in cols)]
    Wk = W[:, otus]
    left = [c for c in range(6) if Wk[c].sum() > 0]
    X = (Wk @ belonging(gower(cols, otus), types[otus]))[left]
    Z = beals(Wk)[left]
    El = E[left]
    T = means(cols, left)
    DX, DE, DZ, DT = dist(X), dist(El), dist(Z), dist(T)
    rxe, rte, rxt = r(DX, DE), r(DT, DE), r(DX, DT)
    return {
        "left": len(left),
        "c1_mantel": rxe,
        "c1_rv": rv(X, El),
        "c1_procrustes": procrustes(X, El),
        "c18_mantel": r(DX, DZ),
        "c18_rv": rv(X, Z),
        "c9_rTE": rte,
        "c9_rXT": rxt,
        "c9_rXET": pcr(rxe, rxt, rte),
        "c10_totals": r(dist(totals(cols, left)), DE),
    }


# E of three variables in other units, the fifth community (emptied by q2
# alone) holding the extremes of each: every matrix formed from E (its
# centring and scaling, Gower's ranges) is formed over the communities left,
# as on the data without the fifth. "different": the columns centred and
# scaled to unit sum of squares over those communities, DE Euclidean;
# "gower": DE = the mean over the variables of |a - b| / range (the range
# over those communities), E as given for RV and Procrustes. With the last
# variable a co-variable C: E the first two, DC the same rule on C alone,
# c1_partial r(XE.C) = pc(r(XE), r(XC), r(CE)). Names: c9_* criterion 9
# (Mantel), c10_rv criterion 10 under RV (T of means), whose Mantel value
# is c9_rTE. "gower ordinal": Gower's rule with the first two variables
# ordinal (E3_ORDINAL, the fifth community amid the others, tied with
# another in the second): each replaced by its midranks over the
# communities left, in E as RV and Procrustes take it and in DE (|a - b|
# of the ranks over their range); the third quantitative.
E3 = np.array([[1, 0, 2], [2, 1, 3], [4, 1, 1], [5, 3, 4], [12, -4, 9], [0, 2, 2.0]])
E3_ORDINAL = np.array([[1, 0, 2], [2, 1, 3], [4, 1, 1], [5, 3, 4], [3, 2, 9], [1, 2, 2.0]])


def midranks(v):
    return np.array([np.sum(v < x) + (np.sum(v == x) + 1) / 2 for x in v])


def ecosystem(M, kind, ordinal=0):
    """E as RV and Procrustes take it, and DE, over the rows given; the
    first `ordinal` columns ordinal."""
    if kind == "different":
        Z = M - M.mean(axis=0)
        Z = Z / np.sqrt(np.sum(Z ** 2, axis=0))
        return Z, dist(Z)
    M = M.copy()
    for k in range(ordinal):
        M[:, k] = midranks(M[:, k])
    rng = M.max(axis=0) - M.min(axis=0)
    D = np.mean(np.abs(M[:, None, :] - M[None, :, :]) / rng, axis=2)
    return M, D


def values_of_kind(cols, kind):
    otus = [i for i in range(6) if any(not np.isnan(B[v][i]) for v in cols)]
    Wk = W[:, otus]
    left = [c for c in range(6) if Wk[c].sum() > 0]
    X = (Wk @ belonging(gower(cols, otus), types[otus]))[left]
    Ek, ordinal = (E3_ORDINAL, 2) if kind == "gower ordinal" else (E3, 0)
    El, DE = ecosystem(Ek[left], kind, ordinal)
    _, DEc = ecosystem(Ek[left][:, :2], kind, ordinal)
    _, DC = ecosystem(Ek[left][:, 2:], kind)
    T = means(cols, left)
    DX, DT = dist(X), dist(T)
    rxe, rte, rxt = r(DX, DE), r(DT, DE), r(DX, DT)
    return {
        "left": len(left),
        "c1_mantel": rxe,
        "c1_rv": rv(X, El),
        "c1_procrustes": procrustes(X, El),
        "c1_partial": pcr(r(DX, DEc), r(DX, DC), r(DC, DEc)),
        "c9_rTE": rte,
        "c9_rXE": rxe,
        "c9_rXT": rxt,
        "c9_rXET": pcr(rxe, rxt, rte),
        "c10_rv": rv(T, El),
    }


def rao_equivalents(cols, otus, rows, Wc=W):
    """R = 1 / (1 - Q) of each community of `rows` (of Wc), Q its Rao entropy
    over the typed OTUs with the dissimilarity sqrt(1 - s) of their Gower
    similarity s over the subset (the square root being the default)."""
    Dq = np.sqrt(np.clip(1 - gower(cols, otus), 0, None))
    R = []
    for c in rows:
        p = Wc[c, otus] / Wc[c, otus].sum()
        R.append(1 / (1 - p @ Dq @ p))
    return np.array(R)


def partial2_pairs(a, b, c, d):
    """r(ab.cd) of four vectors of pairs, through the inverse P of their
    correlation matrix: -P[0,1] / sqrt(P[0,0] P[1,1])."""
    P = np.linalg.inv(np.corrcoef([a, b, c, d]))
    return float(-P[0, 1] / math.sqrt(P[0, 0] * P[1, 1]))


def partial2(a, b, c, d):
    """partial2_pairs of the lower triangles of four matrices."""
    return partial2_pairs(low(a), low(b), low(c), low(d))


def alpha_beta_of_kind(cols, kind):
    """Criteria 16 (r(RE), Mantel and RV) and 17 (r(XE.TR), Mantel) with E
    of the kind over the communities left; DR the absolute differences of
    R."""
    otus = [i for i in range(6) if any(not np.isnan(B[v][i]) for v in cols)]
    Wk = W[:, otus]
    left = [c for c in range(6) if Wk[c].sum() > 0]
    X = (Wk @ belonging(gower(cols, otus), types[otus]))[left]
    El, DE = ecosystem(E3[left], kind)
    R = rao_equivalents(cols, otus, left)
    DR = np.abs(R[:, None] - R[None, :])
    DX, DT = dist(X), dist(means(cols, left))
    return {
        "left": len(left),
        "c16_mantel": r(DR, DE),
        "c16_rv": rv(R[:, None], El),
        "c17_mantel": partial2(DX, DE, DT, DR),
    }


def partitioned(part):
    """W through the data partition: in each community every abundance
    present less (2) or replaced by (3) the community's mean, its total over
    the number of OTUs present."""
    Wp = W.copy()
    for c in range(Wp.shape[0]):
        present = Wp[c] > 0
        mean = Wp[c].sum() / present.sum()
        Wp[c, present] = Wp[c, present] - mean if part == 2 else mean
    return Wp


def values_partitioned(cols, part):
    """Criterion 1 with W partitioned first: X = W' U over the typed OTUs,
    over the communities that hold a typed OTU."""
    otus = [i for i in range(6) if any(not np.isnan(B[v][i]) for v in cols)]
    left = [c for c in range(6) if (W[c, otus] > 0).any()]
    X = (partitioned(part)[:, otus] @ belonging(gower(cols, otus), types[otus]))[left]
    El = E[left]
    return {
        "left": len(left),
        f"c1_mantel_partition{part}": r(dist(X), dist(El)),
        f"c1_rv_partition{part}": rv(X, El),
        f"c1_procrustes_partition{part}": procrustes(X, El),
    }


def pair_distances(M):
    """The distances of the pairs a < b (b ascending, then a), Euclidean over
    the variables present in both rows."""
    n = M.shape[0]
    a, b = np.triu_indices(n, 1)
    return np.sqrt(np.nansum((M[a] - M[b]) ** 2, axis=1))


def many_communities(missing):
    """600 communities, the fifth holding OTUs 2 and 6 alone (emptied by q2),
    the others the closed forms of the C++ test; E of two variables in
    different units (centred and scaled over the values present of the
    communities left), with `missing` a -999 at the second variable of the
    eleventh community. q2 alone, under Mantel: c1 r(XE), c10 r(TE) with T
    the community means, c9 r(XT) and r(XE.T) (its r(TE) and r(XE) are those
    of c10 and c1), c16 r(RE) and c17 r(XE.TR), DR the absolute differences
    of R."""
    Wm = np.array([W[4] if c == 4 else
                   [1 + c % 3, c % 4 == 0, 1 + c % 5, c % 7, 1 + c % 2, c % 6 == 1] for c in range(600)], float)
    Em = np.array([[(c * 37) % 101, 1000 + (c * 53) % 89 * 10] for c in range(600)], float)
    if missing:
        Em[10, 1] = NA
    otus = [i for i in range(6) if not np.isnan(B["q2"][i])]
    left = [c for c in range(600) if (Wm[c, otus] > 0).any()]
    X = (Wm[:, otus] @ belonging(gower(["q2"], otus), types[otus]))[left]
    Z = Em[left] - np.nanmean(Em[left], axis=0)
    Z = Z / np.sqrt(np.nansum(Z ** 2, axis=0))
    k = ~np.isnan(B["q2"])
    T = np.array([np.sum(Wm[c, k] * B["q2"][k]) / np.sum(Wm[c, k]) for c in left])
    DE, DX, DT = pair_distances(Z), pair_distances(X), pair_distances(T[:, None])
    DR = pair_distances(rao_equivalents(["q2"], otus, left, Wm)[:, None])
    rxe, rte, rxt = (float(np.corrcoef(a, b)[0, 1]) for a, b in ((DX, DE), (DT, DE), (DX, DT)))
    return {
        "left": len(left),
        "c1_mantel": rxe,
        "c10_mantel": rte,
        "c9_rXT": rxt,
        "c9_rXET": pcr(rxe, rxt, rte),
        "c16_mantel": float(np.corrcoef(DR, DE)[0, 1]),
        "c17_mantel": partial2_pairs(DX, DE, DT, DR),
    }


def show(title, vals):
    print(title)
    for k, v in vals.items():
        print(f"  {k} {v:.6f}" if isinstance(v, float) else f"  {k} {v}")


if __name__ == "__main__":
    for cols in (["q1"], ["q2"], ["q1", "q2"]):
        show("subset " + " ".join(cols), values(cols))
    for kind in ("different", "gower", "gower ordinal"):
        for cols in (["q1"], ["q2"], ["q1", "q2"]):
            show(f"E {kind} subset " + " ".join(cols), values_of_kind(cols, kind))
    for kind in ("different", "gower"):
        for cols in (["q1"], ["q2"], ["q1", "q2"]):
            show(f"alpha and beta, E {kind} subset " + " ".join(cols), alpha_beta_of_kind(cols, kind))
    for part in (2, 3):
        for cols in (["q1"], ["q2"], ["q1", "q2"]):
            show(f"partition {part} subset " + " ".join(cols), values_partitioned(cols, part))
    for missing in (False, True):
        show("many communities" + (", a -999 in E" if missing else ""), many_communities(missing))
