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
# P1 then holds none of them: it leaves the statistics, and E is centred and
# scaled over the 7 other plots (P1's row takes no part; none of its pairs
# is read).
occupied = W[:, typable].sum(axis=1) > 0
Eo = E.copy()
Eo[occupied] = E[occupied] - E[occupied].mean(axis=0)
Eo[occupied] = Eo[occupied] / np.sqrt(np.sum(Eo[occupied] ** 2, axis=0))
rte, rxet, kept = statistics(dist_t(T), dist(Eo), dist(W[:, typable]))
out.write("examples, Height missing, Height alone, species without a height left out\n")
out.write("  pairs %d\n  TE %.10g\n  XE.T %.10g\n" % (kept, rte, rxet))
defined = [p for p in sorted(dist_t(T)) if dist_t(T)[p] is not None]
out.write("  XE %.10g\n" % corr(dist(W[:, typable]), dist(Eo), defined))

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
Ek = Eo[typed]
out.write("examples, Height missing, Height alone, RV, species without a height left out\n")
out.write("  communities %d\n  TE %.10g\n  XE.T %.10g\n"
          % (len(typed), rv(Tk, Ek), rv(residuals_pc(Xk, Tk), residuals_pc(Ek, Tk))))

def beals_z(Wm):
    M = Wm.T @ Wm
    return (Wm / Wm.sum(axis=1, keepdims=True)) @ (M / M.sum(axis=1, keepdims=True))


def beals_y(Wm):
    n = Wm.shape[1]
    M = np.zeros((n, n))
    for a in range(n):
        here = Wm[:, a] > 0
        for b in range(n):
            M[a, b] = np.sum(Wm[here & (Wm[:, b] > 0), a]) / np.sum(Wm[here, a])
    return (Wm / Wm.sum(axis=1, keepdims=True)) @ M


# K's criteria 19 r(TZ) and 22 r(TY) with the RV coefficient, Height alone
# (P1 without a value of T): T and Z (or Y, formed over the 8 plots and the
# species with a height, the others being left out as they cannot be typed)
# over the 7 plots left.
out.write("examples, Height of species 1 3 6 7 8 9 missing, Height alone, RV of T with Z and Y\n")
with np.errstate(invalid="ignore", divide="ignore"):  # P1 holds no species with a height
    Zk, Yk = beals_z(W[:, typable]), beals_y(W[:, typable])
out.write("  19 %.10g\n  22 %.10g\n" % (rv(Tk, Zk[typed]), rv(Tk, Yk[typed])))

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


# ---- K's divergence criteria on T (16 to 24) over the pairs DT defines ----
# The example data with SLA missing for the species of plot P8 (4, 5, 8, 10,
# 11, 12) and Height for those of plot P1 (1, 3, 6, 7, 9), Height 50 for
# species 8: every species keeps a value of the pair SLA Height, P1 only
# SLA's and P8 only Height's, so the pair (P1, P8) has no distance in DT
# (27 pairs left). Types by species, crisp: X = W. W as it is for Z, Y, X and
# R; T from W at unit totals (the community means of the present values).
#  - R = 1 / (1 - Q), Q = sum_ij p_i p_j sqrt(1 - s_ij), s the Gower
#    similarity over the traits both species have (|difference| / range of
#    the trait over the species); a pair without one (a species with SLA
#    only and one with Height only) takes the mean similarity of the pairs
#    that have one, and its dissimilarity sqrt(1 - s) of that mean.
#  - Z = P M, P = W / rowSums(W), M = W'W with rows to unit sum; Y = P M1,
#    M1[a][b] = sum of w_a over the plots holding a and b / sum of w_a over
#    those holding a (co-occurrences weighted by the conditioning species).
#  - 17 r(XE.TR) = pc(pc(XE, XR, ER), pc(XT, XR, TR), pc(TE, TR, ER)); 19
#    r(TZ); 20 r(XZ.T) = pc(XZ, XT, TZ); 22 r(TY); 23 r(XY.T), every
#    correlation over the 27 pairs. "former" takes those without T over all
#    28 pairs (the value before the rule).
def pc(a, b, c):
    return (a - b * c) / np.sqrt((1 - b ** 2) * (1 - c ** 2))


BS = read_matrix("examples/grassland_B.txt", 12)[:, :2]
for s in (4, 5, 8, 10, 11, 12):
    BS[s - 1, 0] = MV
for s in (1, 3, 6, 7, 9):
    BS[s - 1, 1] = MV
BS[7, 1] = 50.0


def gower(Bm):
    n = Bm.shape[0]
    ranges = [np.ptp(Bm[Bm[:, j] != MV, j]) for j in range(Bm.shape[1])]
    S = np.full((n, n), np.nan)
    for a in range(n):
        for b in range(n):
            both = [j for j in range(Bm.shape[1]) if Bm[a, j] != MV and Bm[b, j] != MV]
            if both:
                S[a, b] = np.mean([1 - abs(Bm[a, j] - Bm[b, j]) / ranges[j] for j in both])
    return S


def mean_filled(S):
    upper = S[np.triu_indices(S.shape[0], 1)]
    S = S.copy()
    S[np.isnan(S)] = np.mean(upper[~np.isnan(upper)])
    return S


def rao_r(Wm, S):
    D = np.sqrt(np.clip(1 - mean_filled(S), 0, None))
    P = Wm / Wm.sum(axis=1, keepdims=True)
    return np.array([1 / (1 - P[c] @ D @ P[c]) for c in range(Wm.shape[0])])


def divergence_criteria(Bm, Wm, Em):
    DTs = dist_t(unit_length(cwm(Wm / Wm.sum(axis=1, keepdims=True), Bm)))
    keep = [p for p in sorted(DTs) if DTs[p] is not None]
    every = sorted(DTs)
    DX, DE, DZ, DY = dist(Wm), dist(Em), dist(beals_z(Wm)), dist(beals_y(Wm))
    R = rao_r(Wm, gower(Bm))
    DR = {(a, b): abs(R[a] - R[b]) for a, b in pairs(Wm.shape[0])}
    if len(keep) < 3:
        return len(keep), {}
    out = {}
    for name, over in (("", keep), ("former.", every)):
        xe, xr, er = corr(DX, DE, over), corr(DX, DR, over), corr(DE, DR, over)
        xz, xy = corr(DX, DZ, over), corr(DX, DY, over)
        te, tr, xt = corr(DTs, DE, keep), corr(DTs, DR, keep), corr(DX, DTs, keep)
        tz, ty = corr(DTs, DZ, keep), corr(DTs, DY, keep)
        out[name + "17"] = pc(pc(xe, xr, er), pc(xt, xr, tr), pc(te, tr, er))
        if not name:
            out["19"], out["22"] = tz, ty
        out[name + "20"] = pc(xz, xt, tz)
        out[name + "23"] = pc(xy, xt, ty)
    return len(keep), out


# With pH as the co-variable C (E its first two variables): r(TE), r(XE) and
# r(XT) replaced by their partials on DC, every piece over the 27 pairs.
def covariable_criteria(Bm, Wm, Em, C):
    DTs = dist_t(unit_length(cwm(Wm / Wm.sum(axis=1, keepdims=True), Bm)))
    keep = [p for p in sorted(DTs) if DTs[p] is not None]
    DX, DE, DZ, DC = dist(Wm), dist(Em), dist(beals_z(Wm)), dist(C)
    R = rao_r(Wm, gower(Bm))
    DR = {(a, b): abs(R[a] - R[b]) for a, b in pairs(Wm.shape[0])}
    ce, ct, cx = corr(DC, DE, keep), corr(DC, DTs, keep), corr(DC, DX, keep)
    te, xe = pc(corr(DTs, DE, keep), ct, ce), pc(corr(DX, DE, keep), cx, ce)
    xt = pc(corr(DX, DTs, keep), cx, ct)
    xr, er, tr = corr(DX, DR, keep), corr(DE, DR, keep), corr(DTs, DR, keep)
    return {"17.C": pc(pc(xe, xr, er), pc(xt, xr, tr), pc(te, tr, er)),
            "20.C": pc(corr(DX, DZ, keep), xt, corr(DTs, DZ, keep))}


WS = W
kept, crit = divergence_criteria(BS, WS, Ec)
crit.update(covariable_criteria(BS, WS, Ec[:, :2], Ec[:, [2]]))
out.write("examples, SLA missing for the species of P8, Height for those of P1, SLA Height\n")
out.write("  pairs %d\n" % kept)
for k in ("17", "19", "20", "22", "23", "17.C", "20.C", "former.17", "former.20", "former.23"):
    out.write("  %s %.10g\n" % (k, crit[k]))

# ---- the kept single-statistic tests' partial forms on fixture N ----
# W at unit totals, so that T holds the community means; C = (2.0, 0.3, 1.1,
# 3.5, 0.8), P a 5 x 2 matrix, DC and DP Euclidean. Per arrangement p of the
# OTUs (B's rows rearranged, the pairs decided anew): r(TE.C) =
# pc(TE, TC, EC), r(TE.P) = pc(TE, TP, PE), r(TE.PC) = pc(pc(TE, TC, EC),
# pc(TP, TC, PC), pc(PE, PC, EC)), every correlation over the pairs DT(p)
# defines. r(XE.T) with DT fixed (the observed DT without the 4 pairs of
# community 3, as a T without that community gives it) and U's rows
# rearranged: r(XE.T) = pc(XE', XT, TE) with XE', XT and TE over the 6
# pairs DT defines; community 3, without any pair in DT (no value of T), is
# left out of r(XE) too, which is then XE' (the same 6 pairs).
# r(XE.TC) likewise with C: r(XE.C) = pc(XE', XC', EC') and r(XE.TC) =
# pc(pc(XE', XC', EC'), pc(XT, XC', TC), r(TE.C)) with every piece over the
# 6 pairs.
# It writes tests/reference/defined_pairs_partials_perms.out: "list r(TE.C)
# r(TE.P) r(TE.PC) pairs r(XE) r(XE.T) r(XE.C) r(XE.TC)".
CN = np.array([[2.0], [0.3], [1.1], [3.5], [0.8]])
PN = np.array([[1.0, 0.0], [0.0, 2.0], [1.0, 1.0], [3.0, 1.0], [2.0, 3.0]])
DCN, DPN = dist(CN), dist(PN)
WN1 = WN / WN.sum(axis=1, keepdims=True)
DTfixed = dist_t(unit_length(cwm(WN1, BN)))
for a, b in list(DTfixed):
    if 2 in (a, b):
        DTfixed[(a, b)] = None
keepFixed = [q for q in sorted(DTfixed) if DTfixed[q] is not None]
rteFixed = corr(DTfixed, DEN, keepFixed)
rtecFixed = pc(rteFixed, corr(DTfixed, DCN, keepFixed), corr(DEN, DCN, keepFixed))


def single_partials(p):
    p = list(p)
    DTp = dist_t(unit_length(cwm(WN1, BN[p])))
    keep = [q for q in sorted(DTp) if DTp[q] is not None]
    te, tc, tp = corr(DTp, DEN, keep), corr(DTp, DCN, keep), corr(DTp, DPN, keep)
    ec, pe, pcn = corr(DEN, DCN, keep), corr(DPN, DEN, keep), corr(DPN, DCN, keep)
    DX = dist(WN @ UN[p])
    typed = [q for q in sorted(DX) if 2 not in q]  # the pairs without community 3
    xe = corr(DX, DEN, typed)
    xet = pc(corr(DX, DEN, keepFixed), corr(DX, DTfixed, keepFixed), rteFixed)
    xec = pc(xe, corr(DX, DCN, typed), corr(DEN, DCN, typed))
    xcd = corr(DX, DCN, keepFixed)
    xetc = pc(pc(corr(DX, DEN, keepFixed), xcd, corr(DEN, DCN, keepFixed)),
              pc(corr(DX, DTfixed, keepFixed), xcd, corr(DTfixed, DCN, keepFixed)), rtecFixed)
    return (pc(te, tc, ec), pc(te, tp, pe), pc(pc(te, tc, ec), pc(tp, tc, pcn), pc(pe, pcn, ec)), len(keep), xe,
            xet, xec, xetc)


with open("tests/reference/defined_pairs_partials_perms.out", "w") as perms:
    for p in itertools.permutations(range(6)):
        perms.write(" ".join(str(k + 1) for k in p) + " %.12g %.12g %.12g %d %.12g %.12g %.12g %.12g\n"
                     % single_partials(p))
out.write("fixture N, single-statistic tests\n  PE %.12g\n  PE.C %.12g\n  TE.fixed %.12g\n  TE.C.fixed %.12g\n"
          % (corr(DPN, DEN, sorted(DPN)), pc(corr(DPN, DEN, sorted(DPN)), corr(DPN, DCN, sorted(DPN)),
                                          corr(DEN, DCN, sorted(DPN))), rteFixed, rtecFixed))
for (a, b), v in sorted(DTfixed.items()):
    out.write("  DT%d%d %.12g\n" % (a, b, v if v is not None else MV))

# K forms every matrix from E over the plots a subset leaves with a species
# it types: with Height alone P1, left without any, takes no part in E's
# centring and scaling (E centred and its columns to unit sum of squares
# over the 7 other plots; P1's row, whose pairs and row no statistic takes,
# formed alike). The blocks above whose species are all kept again, "E over
# the plots left" (those that leave the species without a height out already
# form E so).
El = E - E[typed].mean(axis=0)
El = El / np.sqrt(np.sum(El[typed] ** 2, axis=0))
rte, rxet, kept = statistics(dist_t(T), dist(El), dist(W))
out.write("examples, Height of species 1 3 6 7 8 9 missing, Height alone, E over the plots left\n")
out.write("  pairs %d\n  TE %.10g\n  XE.T %.10g\n" % (kept, rte, rxet))
Ek = El[typed]
Xk = W[typed]
out.write("examples, Height of species 1 3 6 7 8 9 missing, Height alone, RV, E over the plots left\n")
out.write("  communities %d\n  TE %.10g\n  XE.T %.10g\n"
          % (len(typed), rv(Tk, Ek), rv(residuals_pc(Xk, Tk), residuals_pc(Ek, Tk))))
out.close()
