"""Fixture K's values that depend on T, with T the community-weighted means
over the OTUs with a value (q2 of OTU 2 is missing: communities 1 and 2 take
the mean of q2 over their other OTUs). A numpy port of traitrank_fixture_k.R
and traitrank_fixture_k_setup.R (Gower similarity as cluster::daisy with b
binary, fuzzy belonging to the distinct members of each type, X = W U,
Mantel correlations, RV and Procrustes on the regression on the first
principal component of T), checked against the R values of traitrank_fixture_k.out
with the former T before the new ones are printed.

Run from the repository root:
  /usr/bin/python3 tests/reference/community_means_fixture_k.py > tests/reference/community_means_fixture_k.out
"""
import itertools
import math

import numpy as np

NA = np.nan
B = {"q1": np.array([1, 2, 4, 7, 11.0]), "b": np.array([1, 0, 1, 1, 0.0]), "q2": np.array([10, NA, 14, 18, 11])}
types = np.array([1, 1, 2, 2, 3])
W = np.array([[2, 1, 0, 0, 1], [0, 1, 3, 1, 0], [1, 0, 1, 2, 2], [0, 0, 1, 4, 1.0]])
E = np.array([[1, 0], [2, 1], [4, 1], [5, 3.0]])
subsets = [["q1"], ["b"], ["q2"], ["q1", "b"], ["q1", "q2"], ["b", "q2"], ["q1", "b", "q2"]]


def dist(M):
    M = M.reshape(M.shape[0], -1)
    n = M.shape[0]
    return np.array([[np.sqrt(np.sum((M[a] - M[b]) ** 2)) for b in range(n)] for a in range(n)])


def low(D):
    n = D.shape[0]
    return np.array([D[a, b] for b in range(n) for a in range(b + 1, n)])


def r(a, b):
    return float(np.corrcoef(low(a), low(b))[0, 1])


def pcr(xy, xz, yz):
    return (xy - xz * yz) / math.sqrt((1 - xz ** 2) * (1 - yz ** 2))


def gower(cols):
    n = 5
    S = np.full((n, n), np.nan)
    for a in range(n):
        for c in range(n):
            tot, cnt = 0.0, 0
            for v in cols:
                x, y = B[v][a], B[v][c]
                if np.isnan(x) or np.isnan(y):
                    continue
                tot += (x != y) * 1.0 if v == "b" else abs(x - y) / (np.nanmax(B[v]) - np.nanmin(B[v]))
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


def unit_length(T):
    return T / np.sqrt(np.sum(T ** 2, axis=0))


def means(cols):
    W1 = W / W.sum(axis=1, keepdims=True)
    T = np.zeros((4, len(cols)))
    for c, v in enumerate(cols):
        for i in range(4):
            k = (W1[i] != 0) & ~np.isnan(B[v])
            T[i, c] = np.sum(W1[i, k] * B[v][k]) / np.sum(W1[i, k])
    return unit_length(T)


def former(cols):
    W1 = W / W.sum(axis=1, keepdims=True)
    Bm = np.column_stack([np.nan_to_num(B[v]) for v in cols])
    return unit_length(W1 @ Bm)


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


def first_pc(T):
    Ts = (T - T.mean(axis=0)) / T.std(axis=0, ddof=1)
    u, d, vt = np.linalg.svd(Ts, full_matrices=False)
    return Ts @ vt[0]


def residuals(A, s):
    X = np.column_stack([np.ones(len(s)), s])
    coef, *_ = np.linalg.lstsq(X, A, rcond=None)
    return A - X @ coef


DE = dist(E)


def typed_composition(s):
    """X of subset s over the OTUs with a value for one of its traits (the
    others cannot be typed: criteria 1 and 9 leave them out of S, U and X)."""
    kept = [i for i in range(5) if any(not np.isnan(B[v][i]) for v in s)]
    return W[:, kept] @ belonging(gower(s)[np.ix_(kept, kept)], types[kept]), 5 - len(kept)


def table(t_of, leave_out=False):
    rows = []
    for s in subsets:
        DX = dist(typed_composition(s)[0] if leave_out else W @ belonging(gower(s), types))
        DT = dist(t_of(s))
        rxe, rte, rxt = r(DX, DE), r(DT, DE), r(DX, DT)
        rows.append((" ".join(s), rxe, rte, rxt, pcr(rxe, rxt, rte)))
    all3 = ["q1", "b", "q2"]
    X = W @ belonging(gower(all3), types)
    Tn = t_of(all3)
    pc1 = first_pc(Tn)
    rX, rE = residuals(X, pc1), residuals(E, pc1)
    lines = {"criterion 10": (rv(E, Tn), procrustes(E, Tn)), "criterion 9": (rv(rE, rX), procrustes(rE, rX))}
    C = np.array([3, 1, 4, 2.0])
    DC, DX, DT = dist(C), dist(X), dist(Tn)
    rte, rxe, rxt = r(DT, DE), r(DX, DE), r(DX, DT)
    rce, rct, rcx = r(DC, DE), r(DC, DT), r(DC, DX)
    covariable = (pcr(rte, rct, rce), pcr(rv(E, Tn), rct, rce),
                  pcr(pcr(rxe, rcx, rce), pcr(rxt, rcx, rct), pcr(rte, rct, rce)))
    return rows, lines, covariable


# The port against R with the former T (traitrank_fixture_k.out).
rows, lines, cov = table(former)
R_rows = {"q1": (0.716752, 0.754553, 0.960796, -0.045177), "q2": (0.895765, 0.798817, 0.970427, 0.830289),
          "q1 b q2": (0.660409, 0.820031, 0.893992, -0.283462)}
for name, *v in rows:
    if name in R_rows:
        assert max(abs(a - b) for a, b in zip(v, R_rows[name])) < 1e-6, (name, v)
assert abs(lines["criterion 10"][0] - 0.956027) < 1e-6 and abs(lines["criterion 10"][1] - 0.949478) < 1e-6
assert abs(lines["criterion 9"][0] - 0.762164) < 1e-6 and abs(lines["criterion 9"][1] - 0.868587) < 1e-6
assert abs(cov[0] - 0.674692) < 1e-6 and abs(cov[1] - 0.938946) < 1e-6 and abs(cov[2] + 0.302845) < 1e-6

rows, lines, cov = table(means)
print("== Mantel: subset, r(XE), r(TE), r(XT), r(XE.T) (fuzzy)")
for name, *v in rows:
    print("%-8s %s" % (name, " ".join("%.6f" % x for x in v)))
print("== criteria 1 and 9, the OTUs without a value for any trait of the subset left out: subset, OTUs left out, "
      "r(XE), r(TE), r(XT), r(XE.T) (fuzzy)")
for (name, *v), s in zip(table(means, leave_out=True)[0], subsets):
    if typed_composition(s)[1]:
        print("%-8s %d %s" % (name, typed_composition(s)[1], " ".join("%.6f" % x for x in v)))
print("== all three traits: RV and Procrustes")
for key in ("criterion 10", "criterion 9"):
    print("%s RV %.6f Procrustes %.6f" % (key, *lines[key]))
print("== co-variable (3, 1, 4, 2) as a third variable, all three traits")
print("criterion 10 Mantel %.6f RV %.6f" % cov[:2])
print("criterion 9  Mantel %.6f" % cov[2])

# With the phylogeny of traitrank_phylogeny_k.R: Q the fuzzy belonging to the
# types from the similarity 1 - d, P = W Q; the fifteen values of each subset
# (PT PX XT PX.T XE TE XE.T PE TE.P PE.T XE.P XE.PT beta alphabeta alpha).
D = np.array([[0, .2, .6, .6, 1], [.2, 0, .6, .6, 1], [.6, .6, 0, .4, 1], [.6, .6, .4, 0, 1], [1, 1, 1, 1, 0]])
P = W @ belonging(1 - D, types)
DP = dist(P)


def fifteen(s, t_of, DE_=DE, kept=(0, 1, 2, 3, 4)):
    """X and P over the OTUs `kept`."""
    kept = list(kept)
    DP = dist(W[:, kept] @ belonging((1 - D)[np.ix_(kept, kept)], types[kept]))
    rPE = r(DP, DE_)
    DX = dist(W[:, kept] @ belonging(gower(s)[np.ix_(kept, kept)], types[kept]))
    DT = dist(t_of(s))
    rPT, rPX, rXT = r(DP, DT), r(DP, DX), r(DT, DX)
    rPXT = pcr(rPX, rPT, rXT)
    rXE, rTE = r(DX, DE_), r(DT, DE_)
    rXET = pcr(rXE, rXT, rTE)
    rTEP, rPET, rXEP = pcr(rTE, rPT, rPE), pcr(rPE, rPT, rTE), pcr(rXE, rPX, rPE)
    rXEPT = pcr(rXET, rPXT, rPET)
    return [rPT, rPX, rXT, rPXT, rXE, rTE, rXET, rPE, rTEP, rPET, rXEP, rXEPT, rPT * rTE, rPX * rXE, rXET * rPXT]


def phylogeny_coefficients(t_of):
    all3 = ["q1", "b", "q2"]
    X = W @ belonging(gower(all3), types)
    Tn = t_of(all3)
    pc1 = first_pc(Tn)
    rX, rP = residuals(X, pc1), residuals(P, pc1)
    return ((rv(X, P), rv(rP, rX), rv(Tn, P)), (procrustes(P, X), procrustes(rP, rX), procrustes(P, Tn)))


Em = E.copy()
Em[1, 1] = np.nan
DEm = np.array([[np.sqrt(np.nansum((Em[a] - Em[b]) ** 2)) for b in range(4)] for a in range(4)])

# The port against R with the former T (traitrank_phylogeny_k.out).
v = fifteen(["q1", "b", "q2"], former)
R_all3 = [0.467581, 0.646984, 0.893992, 0.578087, 0.660409, 0.820031, -0.283462, 0.026046, 0.914222, -0.706431,
          0.844292, 0.216294, 0.383431, 0.427274, -0.163866]
assert max(abs(a - b) for a, b in zip(v, R_all3)) < 1e-6, v

print("== with the phylogeny: per subset, the fifteen values")
for s in subsets:
    print("%-8s|%s" % (" ".join(s), "|".join("%.6f" % x for x in fifteen(s, means))))
rvs, procs = phylogeny_coefficients(former)
print("== former T, RV 11 12 13: %s Procrustes %s" % (" ".join("%.6f" % x for x in rvs),
                                                      " ".join("%.6f" % x for x in procs)))
rvs, procs = phylogeny_coefficients(means)
print("== RV 11 %.6f 12 %.6f 13 %.6f" % rvs)
print("== Procrustes 11 %.6f 12 %.6f 13 %.6f" % procs)
v = fifteen(["q1", "b", "q2"], means, DEm)
print("== community 2's second variable missing: ro(TE) %.6f criterion 14 %.6f criterion 15 %.6f ro(PE) %.6f"
      % (v[5], v[12], v[13], r(DP, DEm)))
Ebad = E.copy()
Ebad[1, 1] = -999
print("== -999 as a number: ro(TE) %.6f" % r(dist(means(["q1", "b", "q2"])), dist(Ebad)))

# Criteria 16 to 23 (traitrank_fixture_k_divergence.R): R = 1 / (1 - Q), Q
# the Rao entropy with sqrt(1 - s) (a pair without a comparable trait adds
# nothing); Y = vegan::beals(W, type = 3, include = TRUE) written out (M =
# presences' cross products with abundances, columns divided by the diagonal;
# Y = W M' / row totals); Z = P M2, P = W / rowSums(W), M2 = W'W with rows to
# unit sum. Checked against R on the subsets without q2.


def rao_R(S):
    d = np.sqrt(1 - S)
    d[np.isnan(d)] = 0
    p = W / W.sum(axis=1, keepdims=True)
    return 1 / (1 - np.array([p[c] @ d @ p[c] for c in range(4)]))


def smoothed(Wm):
    """Y and Z of the composition Wm (communities x OTUs)."""
    pres = (Wm > 0) * 1.0
    M = pres.T @ Wm
    M = M / np.where(np.diag(M) == 0, 1, np.diag(M))[None, :]
    n = Wm.shape[1]
    Y = np.array([[np.sum(M[j] * Wm[i]) for j in range(n)] for i in range(Wm.shape[0])]) / Wm.sum(axis=1, keepdims=True)
    M2 = Wm.T @ Wm
    M2 = M2 / M2.sum(axis=1, keepdims=True)
    return Y, (Wm / Wm.sum(axis=1, keepdims=True)) @ M2


Y, Z = smoothed(W)
DY, DZ = dist(Y), dist(Z)


def divergence(s, t_of):
    S = gower(s)
    DX = dist(W @ belonging(S, types))
    DT = dist(t_of(s))
    DR = dist(rao_R(S))
    rte, rxe, rxt = r(DT, DE), r(DX, DE), r(DX, DT)
    rer, rxr, rtr = r(DE, DR), r(DX, DR), r(DT, DR)
    c17 = pcr(pcr(rxe, rxr, rer), pcr(rxt, rxr, rtr), pcr(rte, rtr, rer))
    rxz, rtz, rxy, rty = r(DX, DZ), r(DT, DZ), r(DX, DY), r(DT, DY)
    return [rer, c17, rxz, rtz, pcr(rxz, rxt, rtz), rxy, rty, pcr(rxy, rxt, rty)]


R_q1 = [-0.490404, -0.100176, 0.494182, 0.260693, 0.910489, 0.434993, 0.190717, 0.924998]
assert max(abs(a - b) for a, b in zip(divergence(["q1"], means), R_q1)) < 1e-6
R_all3 = [-0.381148, -0.319043, 0.827315, 0.760291, 0.507171, 0.814824, 0.713378, 0.563902]
assert max(abs(a - b) for a, b in zip(divergence(["q1", "b", "q2"], former), R_all3)) < 1e-6
print("== divergence, Mantel, types (1, 1, 2, 2, 3), fuzzy: subset, criteria 16 17 18 19 20 21 22 23")
for s in subsets:
    print("%-8s %s" % (" ".join(s), " ".join("%.6f" % x for x in divergence(s, means))))


def partial_config(A, Bm, controls, f):
    pc1 = first_pc(controls)
    return f(residuals(A, pc1), residuals(Bm, pc1))


def configurations(t_of):
    all3 = ["q1", "b", "q2"]
    S3 = gower(all3)
    X3, T3, R3 = W @ belonging(S3, types), t_of(all3), rao_R(S3).reshape(-1, 1)
    out = {}
    for name, f in (("rv", rv), ("procrustes", procrustes)):
        out[name] = [f(E, R3), f(X3, Z), f(T3, Z), f(X3, Y), f(T3, Y), partial_config(X3, E, np.hstack([T3, R3]), f),
                     partial_config(X3, Z, T3, f), partial_config(X3, Y, T3, f)]
    return out


R_rv = [0.113903, 0.908722, 0.831994, 0.884326, 0.789075, 0.864211, 0.659787, 0.665598]
R_pt = [0.328198, 0.928805, 0.927692, 0.924589, 0.912772, 0.939432, 0.797372, 0.803936]
c = configurations(former)
assert max(abs(a - b) for a, b in zip(c["rv"], R_rv)) < 1e-6, c["rv"]
assert max(abs(a - b) for a, b in zip(c["procrustes"], R_pt)) < 1e-6, c["procrustes"]
c = configurations(means)
print("== all three traits, RV and Procrustes: criteria 16, 18, 19, 21, 22, 17, 20, 23")
for name in ("rv", "procrustes"):
    print(name, " ".join("%s %.6f" % (k, v) for k, v in zip([16, 18, 19, 21, 22, 17, 20, 23], c[name])))

# Two communities (the first two), all three traits: DT[0][1] and r(TZ).
W2 = W[:2]
T2 = np.zeros((2, 3))
for col, v in enumerate(["q1", "b", "q2"]):
    for i in range(2):
        k = (W2[i] != 0) & ~np.isnan(B[v])
        T2[i, col] = np.sum(W2[i, k] * B[v][k]) / np.sum(W2[i, k])
T2 = unit_length(T2)
M22 = W2.T @ W2
M22 = M22 / M22.sum(axis=1, keepdims=True)
Z2 = (W2 / W2.sum(axis=1, keepdims=True)) @ M22
dt, dz = np.sqrt(np.sum((T2[0] - T2[1]) ** 2)), np.sqrt(np.sum((Z2[0] - Z2[1]) ** 2))
print("== two communities: DT %.6f DZ %.6f r(TZ) %.6f" % (dt, dz, 1 - abs(dt - dz) / max(dt, dz)))

# Co-variable (3, 1, 4, 2), all three traits: criteria 17 and 20 (Mantel).
all3 = ["q1", "b", "q2"]
S3 = gower(all3)
DX, DT, DR = dist(W @ belonging(S3, types)), dist(means(all3)), dist(rao_R(S3))
DC = dist(np.array([3, 1, 4, 2.0]))
rce, rct, rcx = r(DC, DE), r(DC, DT), r(DC, DX)
rte, rxe, rxt = pcr(r(DT, DE), rct, rce), pcr(r(DX, DE), rcx, rce), pcr(r(DX, DT), rcx, rct)
rer, rxr, rtr = r(DE, DR), r(DX, DR), r(DT, DR)
print("== co-variable: 17 %.6f 20 %.6f" % (pcr(pcr(rxe, rxr, rer), pcr(rxt, rxr, rtr), pcr(rte, rtr, rer)),
                                          pcr(r(DX, DZ), rxt, r(DT, DZ))))

# The group criteria of q2 with OTU 2 left out: Qb and Qb / (Qt - Qb) of DX
# over the community groups (1, 1, 2, 2), the cells of DX summed as they
# stand (Qt = sum over pairs / n, Qw the same within each group).
def group_sums(D, groups):
    n = len(groups)
    qt = sum(D[a, b] for a in range(n) for b in range(a + 1, n)) / n
    qw = 0.0
    for g in sorted(set(groups)):
        m = [i for i in range(n) if groups[i] == g]
        qw += sum(D[a, b] for a in m for b in m if a < b) / len(m)
    return qt - qw, (qt - qw) / qw


q1b = group_sums(dist(W @ belonging(gower(["q1"]), types)), [1, 1, 2, 2])
assert abs(q1b[0] - 1.302303) < 1e-6 and abs(q1b[1] - 2.419810) < 1e-6
print("== group criteria 3, q2 with OTU 2 left out: Qb %.6f Qb/Qw %.6f"
      % group_sums(dist(typed_composition(["q2"])[0]), [1, 1, 2, 2]))

# Crisp belonging to the types: r(XE) does not depend on the subset but for
# q2 alone, whose OTU 2 is left out.
kept = [0, 2, 3, 4]
crisp = (types[:, None] == np.array(sorted(set(types)))[None, :]) * 1.0
assert abs(r(dist(W @ crisp), DE) - 0.384208) < 1e-6
print("== crisp types, q2 with OTU 2 left out: r(XE) %.6f" % r(dist(W[:, kept] @ crisp[kept]), DE))

# Fixture K with a fourth trait n of noise whose only missing value is that
# of q2 (OTU 2). Criterion 1 (fuzzy, types 1 1 2 2 3), each trait alone:
# with OTU 2 typed as a type of its own (the former rule) and left out.
B["n"] = np.array([5, NA, 3, 9, 1.0])


def former_composition(s):
    S = gower(s)
    U = belonging(np.where(np.isnan(S), 0.0, S), types)
    return W @ U


print("== fixture K with noise n (5, -999, 3, 9, 1): criterion 1 r(XE) of each trait alone, former and OTU 2 left "
      "out; criterion 9 r(XE.T) left out")
for v in ("q2", "n"):
    X, out = typed_composition([v])
    DX, DT = dist(X), dist(means([v]))
    rxe, rte, rxt = r(DX, DE), r(DT, DE), r(DX, DT)
    print("%-2s former %.6f left out %d %.6f r(XE.T) %.6f"
          % (v, r(dist(former_composition([v])), DE), out, rxe, pcr(rxe, rxt, rte)))

# W adjusted to unit totals (optUnitTotalAdjust2): each community's
# composition over the OTUs kept is taken to unit total again. Criterion 1,
# q2 alone (OTU 2 left out) and q1 (every OTU typed).
def unit_rows(M):
    return M / M.sum(axis=1, keepdims=True)


kept = [0, 2, 3, 4]
U = belonging(gower(["q2"])[np.ix_(kept, kept)], types[kept])
print("== W at unit totals, criterion 1: q1 %.6f q2 with OTU 2 left out %.6f"
      % (r(dist(unit_rows(W) @ belonging(gower(["q1"]), types)), DE), r(dist(unit_rows(W[:, kept]) @ U), DE)))

# Criteria 11 to 24 and the stepwise search leave OTU 2 out of the types of
# q2 alone (it has no value of q2): X = W' U over OTUs 1, 3, 4 and 5 (W'
# their columns of W), R the Rao entropy of their composition with their
# similarities, Y and Z smooth W', P = W' Q' (Q' the belonging of those
# OTUs to their taxa), and the dark diversity S pairs only them; T stays as
# it is. The other subsets type every OTU.


def rao_over(S, Wm):
    d = np.sqrt(1 - S)
    d[np.isnan(d)] = 0
    p = Wm / Wm.sum(axis=1, keepdims=True)
    return 1 / (1 - np.array([p[c] @ d @ p[c] for c in range(Wm.shape[0])]))


def dark_r(S, Wm):
    """r(SE) with every OTU its own type (fuzzy belonging), over Wm's OTUs."""
    n = Wm.shape[1]
    X = Wm @ belonging(S, np.arange(n))
    Sd = 0.5 * np.abs(Wm / Wm.sum(axis=1, keepdims=True) - X / X.sum(axis=1, keepdims=True)).sum(axis=1)
    return r(DE, dist(Sd))


def divergence_over(s, kept):
    S = gower(s)[np.ix_(kept, kept)]
    Wk = W[:, kept]
    DX = dist(Wk @ belonging(S, types[kept]))
    DT = dist(means(s))
    DR = dist(rao_over(S, Wk))
    rte, rxe, rxt = r(DT, DE), r(DX, DE), r(DX, DT)
    rer, rxr, rtr = r(DE, DR), r(DX, DR), r(DT, DR)
    c17 = pcr(pcr(rxe, rxr, rer), pcr(rxt, rxr, rtr), pcr(rte, rtr, rer))
    Yk, Zk = smoothed(Wk)
    DYk, DZk = dist(Yk), dist(Zk)
    rxz, rtz, rxy, rty = r(DX, DZk), r(DT, DZk), r(DX, DYk), r(DT, DYk)
    return [rer, c17, rxz, rtz, pcr(rxz, rxt, rtz), rxy, rty, pcr(rxy, rxt, rty), dark_r(S, Wk)]


ALL = [0, 1, 2, 3, 4]
assert max(abs(a - b) for a, b in zip(divergence_over(["q1"], ALL), R_q1 + [-0.429624])) < 1e-6
assert abs(divergence_over(["q2"], ALL)[1] - 0.993366) < 1e-6
print("== q2 alone with OTU 2 left out: criteria 16 17 18 19 20 21 22 23 24")
print("q2       %s" % " ".join("%.6f" % x for x in divergence_over(["q2"], [0, 2, 3, 4])))


print("== with the phylogeny, q2 alone with OTU 2 left out of X and P: the fifteen values")
print("q2      |%s" % "|".join("%.6f" % x for x in fifteen(["q2"], means, kept=[0, 2, 3, 4])))


# The stepwise search (traitrank_assembly_rules_stepwise.R: T = W B' with
# plain W, missing values left out; crisp types cut from the average-linkage
# dendrogram, g from 2 to 4; r(XE.T)) of q2 alone over OTUs 1, 3, 4 and 5.
def average_linkage_cut(D, g):
    groups = [[i] for i in range(D.shape[0])]
    while len(groups) > g:
        best = None
        for a in range(len(groups)):
            for b in range(a + 1, len(groups)):
                d = np.mean([D[i, j] for i in groups[a] for j in groups[b]])
                if best is None or d < best[0]:
                    best = (d, a, b)
        _, a, b = best
        groups[a] += groups.pop(b)
    labels = np.zeros(D.shape[0], dtype=int)
    for k, grp in enumerate(groups):
        labels[grp] = k
    return labels


kept = [0, 2, 3, 4]
Dq2 = 1 - gower(["q2"])[np.ix_(kept, kept)]
Tq2 = W @ np.nan_to_num(B["q2"]).reshape(-1, 1)
DTq2 = dist(Tq2 / np.sqrt(np.sum(Tq2 ** 2)))
print("== stepwise, q2 alone with OTU 2 left out: g, r(XE.T)")
for g in (2, 3, 4):
    labels = average_linkage_cut(Dq2, g)
    DX = dist(W[:, kept] @ (labels[:, None] == np.arange(g)[None, :]) * 1.0)
    print("%d %.6f" % (g, pcr(r(DX, DE), r(DX, DTq2), r(DTq2, DE))))

# Trait totals (no optUnitTotalAdjust1) from W at unit totals
# (optUnitTotalAdjust2): T = W' B' with W' each community's composition at
# unit total over the OTUs the subset types, as X takes it. Criterion 9 (r(TE)
# and r(XE.T), fuzzy types), q2 alone (OTU 2 left out) and q1; "over all" the
# totals over every OTU, the former T.
print("== trait totals from W at unit totals, criterion 9: subset, r(TE), r(XE.T), r(TE) over all OTUs")
for s, kept in ((["q1"], [0, 1, 2, 3, 4]), (["q2"], [0, 2, 3, 4])):
    Wk = unit_rows(W[:, kept])
    X = Wk @ belonging(gower(s)[np.ix_(kept, kept)], types[kept])
    T = unit_length(Wk @ np.nan_to_num(B[s[0]][kept]).reshape(-1, 1))
    T_all = unit_length(unit_rows(W) @ np.nan_to_num(B[s[0]]).reshape(-1, 1))
    DX, DT = dist(X), dist(T)
    rxe, rte, rxt = r(DX, DE), r(DT, DE), r(DX, DT)
    print("%-2s %.6f %.6f %.6f" % (s[0], rte, pcr(rxe, rxt, rte), r(dist(T_all), DE)))
