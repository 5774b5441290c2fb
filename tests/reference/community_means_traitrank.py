# The trait-ranking values of the example data set that depend on T, with
# the community-weighted means over the species with a value (the missing
# Height of Lotus left out of the mean of its plots) and the nominal
# GrowthForm left out of T: a subset holding only GrowthForm forms no T, and
# every statistic that needs T is not computable there (nan). Same table
# layout as
# traitrank_examples.out, which the tests read after this file (the columns
# that do not depend on T, r(XE), are copied from it and checked here).
# The other matrices follow traitrank_examples.R: Gower similarity as
# cluster::daisy (SLA and Height interval over present values, GrowthForm
# nominal, Clonality binary with double absences counted, Flowering by its
# midranks); belonging: mean similarity to the distinct members of each type
# (a member that lacks the same traits of the subset as an earlier one and
# whose similarity to it is 1 counts once, a pair without comparable traits
# adds 0), rows to unit sum; X = W U, over the species with
# a value for some trait of the subset (criteria 1 and 9 leave the others
# out: with Height alone, Lotus); DE: E centred,
# columns to unit length, Euclidean; r(XE.T) the partial of r(XE) on r(XT)
# and r(TE); RV and Procrustes with the partial on the residuals of the
# regression on the first 3 principal components of T.
#
# Run from the repository root:
#   /usr/bin/python3 tests/reference/community_means_traitrank.py
import itertools
import math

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


B = read_matrix("examples/grassland_B.txt", 12)
W = read_matrix("examples/grassland_W.txt", 12).T
E = read_matrix("examples/grassland_E.txt", 8)
labels = ["SLA", "Height", "GrowthForm", "Clonality", "Flowering"]


def midranks(v):
    order = np.argsort(v, kind="mergesort")
    ranks = np.empty(len(v))
    i = 0
    while i < len(v):
        j = i
        while j + 1 < len(v) and v[order[j + 1]] == v[order[i]]:
            j += 1
        ranks[order[i:j + 1]] = (i + j) / 2 + 1
        i = j + 1
    return ranks


data = {0: B[:, 0], 1: B[:, 1], 2: B[:, 2], 3: B[:, 3], 4: midranks(B[:, 4])}


def gower(cols):
    n = B.shape[0]
    S = np.full((n, n), np.nan)
    for a in range(n):
        for b in range(n):
            total, count = 0.0, 0
            for j in cols:
                x, y = data[j][a], data[j][b]
                if x == MV or y == MV:
                    continue
                if j in (2, 3):
                    total += 0.0 if x == y else 1.0
                else:
                    present = data[j][data[j] != MV]
                    total += abs(x - y) / (present.max() - present.min())
                count += 1
            if count:
                S[a, b] = 1 - total / count
        S[a, a] = 1  # daisy's diagonal
    return S


def belonging(S, part, patterns=None):
    """patterns: each species' missing traits (None: the same for all)."""
    groups = sorted(set(part))
    U = np.zeros((S.shape[0], len(groups)))
    for g, grp in enumerate(groups):
        keep = []
        for j in np.where(part == grp)[0]:
            if not any(abs(S[j, k] - 1) < 1e-7 for k in keep
                       if not np.isnan(S[j, k]) and (patterns is None or patterns[j] == patterns[k])):
                keep.append(j)
        U[:, g] = np.nansum(S[:, keep], axis=1) / len(keep)
    return U / U.sum(axis=1, keepdims=True)


def missing(idx):
    """Each species' pattern of missing traits of the subset."""
    return [tuple(B[i, j] == MV for j in idx) for i in range(B.shape[0])]


def cwm(idx):
    W1 = W / W.sum(axis=1, keepdims=True)
    T = np.zeros((W.shape[0], len(idx)))
    for c, j in enumerate(idx):
        if j == 2:  # nominal: not in T
            continue
        for i in range(W.shape[0]):
            ks = [k for k in range(W.shape[1]) if W1[i, k] != 0 and B[k, j] != MV]
            T[i, c] = sum(W1[i, k] * B[k, j] for k in ks) / sum(W1[i, k] for k in ks)
    return T


def unit_length(T):
    T = T.copy()
    for j in range(T.shape[1]):
        s = np.sqrt(np.sum(T[:, j] ** 2))
        if s > 0:
            T[:, j] /= s
    return T


def dist(M):
    n = M.shape[0]
    return np.array([[np.sqrt(np.sum((M[a] - M[b]) ** 2)) for b in range(n)] for a in range(n)])


def lowtri(D):
    n = D.shape[0]
    return np.array([D[a, b] for b in range(n) for a in range(b + 1, n)])


def r(a, b):
    x, y = lowtri(a), lowtri(b)
    if np.all(x == x[0]) or np.all(y == y[0]):
        return math.nan
    return float(np.corrcoef(x, y)[0, 1])


def pcr(xy, xz, yz):
    return (xy - xz * yz) / math.sqrt((1 - xz ** 2) * (1 - yz ** 2))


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


def residuals_pc(A, C, k):
    Cs = (C - C.mean(axis=0)) / C.std(axis=0, ddof=1)
    ev, vec = np.linalg.eigh(np.corrcoef(C.T))
    vec = vec[:, np.argsort(ev)[::-1]]
    X = np.hstack([np.ones((A.shape[0], 1)), Cs @ vec[:, :k]])
    coef, *_ = np.linalg.lstsq(X, A, rcond=None)
    return A - X @ coef


Ec = centred(E)
Ec = Ec / np.sqrt(np.sum(Ec ** 2, axis=0))
DE = dist(Ec)
form = B[:, 2]
species = np.arange(12)

old = {}
for line in open("tests/reference/traitrank_examples.out"):
    if "|" in line and not line.startswith("=="):
        cells = line.strip().split("|")
        old[cells[0]] = [float(v) for v in cells[1:]]

out = open("tests/reference/community_means_traitrank.out", "w")
out.write("== per subset: labels | r(TE) | crit 1 growth form fuzzy r(XE) | crisp r(XE) | crit 9 growth form fuzzy "
          "r(XE.T) | crit 1 species r(XE) | crit 9 species r(XE.T)\n")
changed = []
for k in range(1, 6):
    for idx in itertools.combinations(range(5), k):
        name = " ".join(labels[j] for j in idx)
        S = gower(idx)
        DT = dist(unit_length(cwm(idx)))
        # T not formed (GrowthForm alone): r(TE) and r(XE.T) not computable.
        formed = not math.isnan(r(DT, DE))
        rte = r(DT, DE) if formed else math.nan

        # The species without a value for any trait of the subset cannot be typed.
        kept = [i for i in range(B.shape[0]) if any(B[i, j] != MV for j in idx)]

        patterns = [missing(idx)[i] for i in kept]

        def one(part, fuzzy):
            part, Sk = part[kept], S[np.ix_(kept, kept)]
            U = belonging(Sk, part, patterns) if fuzzy else (part[:, None] == np.array(sorted(set(part)))[None, :]) * 1.0
            DX = dist(W[:, kept] @ U)
            rxe = r(DX, DE)
            return rxe, (pcr(rxe, r(DX, DT), rte) if formed else math.nan)

        g, c0, s = one(form, True), one(form, False), one(species, True)
        row = [rte, g[0], c0[0], g[1], s[0], s[1]]
        # r(XE) does not depend on T (nor on leaving out, with every species
        # typed); with growth forms as fuzzy types it does on the rule of
        # duplicates where a species with a missing trait has a similarity
        # of 1 to another of its form (the earlier rule took it for that one).
        Sk = S[np.ix_(kept, kept)]
        same_rule = np.allclose(belonging(Sk, form[kept]), belonging(Sk, form[kept], patterns))
        for col in (1, 2, 4) if same_rule else (2, 4):
            if len(kept) == B.shape[0]:
                assert abs(row[col] - old[name][col]) < 2e-6, (name, col)
        out.write(name + "|" + "|".join("nan" if math.isnan(v) else "%.6f" % v for v in row) + "\n")
        for col, what in ((0, "r(TE)"), (1, "crit 1 growth form r(XE)"), (2, "crit 1 crisp r(XE)"),
                          (3, "crit 9 growth form r(XE.T)"), (4, "crit 1 species r(XE)"),
                          (5, "crit 9 species r(XE.T)")):
            if math.isnan(row[col]) or abs(row[col] - old[name][col]) > 2e-6:
                changed.append("%s %s: %.6f -> %s" % (name, what, old[name][col],
                                                        "nan" if math.isnan(row[col]) else "%.6f" % row[col]))

out.write("== all five traits, growth form, fuzzy: RV and Procrustes\n")
X = W @ belonging(gower(range(5)), form, missing(range(5)))
Tn = unit_length(cwm(range(5)))
Tc = Tn[:, [0, 1, 3, 4]]  # the control: the traits in T
rX, rE = residuals_pc(X, Tc, 3), residuals_pc(Ec, Tc, 3)
out.write("criterion 1 RV %.6f Procrustes %.6f\n" % (rv(Ec, X), procrustes(Ec, X)))
out.write("criterion 10 RV %.6f Procrustes %.6f\n" % (rv(Ec, Tn), procrustes(Ec, Tn)))
out.write("criterion 9 RV %.6f Procrustes %.6f\n" % (rv(rE, rX), procrustes(rE, rX)))
# The same formulas with the former T reproduce the R values (a check).
Bz = B.copy()
Bz[Bz == MV] = 0
T_former = unit_length((W / W.sum(axis=1, keepdims=True)) @ Bz)
assert abs(rv(Ec, T_former) - 0.943355) < 1e-6 and abs(procrustes(Ec, T_former) - 0.949934) < 1e-6
rX, rE = residuals_pc(X, T_former, 3), residuals_pc(Ec, T_former, 3)
assert abs(rv(rE, rX) - 0.037798) < 1e-6 and abs(procrustes(rE, rX) - 0.255768) < 1e-6
out.write("== changed from traitrank_examples.out (not read by the tests)\n")
for line in changed:
    out.write(line + "\n")
out.close()

# The phylogenetic criteria on the example data with its phylogeny
# (traitrank_examples_phylogeny.R): types and taxa the growth forms, fuzzy;
# Q = belonging of the species to the taxa from 1 - D / Dmax, P = W Q. Written
# to community_means_traitrank_phylogeny.out in the layout of
# traitrank_examples_phylogeny.out, checked against it on the subsets whose T
# does not change (without Height and GrowthForm). X and P over the species
# with a value for some trait of the subset (Height alone leaves Lotus out; F
# as normalised over every species).
F = read_matrix("examples/grassland_F.txt", 12)
P = W @ belonging(1 - F / F.max(), form)
DP = dist(P)
old_phyl = {}
for line in open("tests/reference/traitrank_examples_phylogeny.out"):
    if "|" in line and not line.startswith("=="):
        cells = line.strip().split("|")
        old_phyl[cells[0]] = [float(v) for v in cells[1:]]
ph = open("tests/reference/community_means_traitrank_phylogeny.out", "w")
ph.write("== ro(PE) %.6f\n" % r(DP, DE))
ph.write("== per subset: labels | r(PT) | r(PX) | r(PX.T) | roBetaNiche (14) | roAlphaBetaNiche (15)\n")
for k in range(1, 6):
    for idx in itertools.combinations(range(5), k):
        name = " ".join(labels[j] for j in idx)
        S = gower(idx)
        DT = dist(unit_length(cwm(idx)))
        kept = [i for i in range(B.shape[0]) if any(B[i, j] != MV for j in idx)]
        DX = dist(W[:, kept] @ belonging(S[np.ix_(kept, kept)], form[kept], [missing(idx)[i] for i in kept]))
        DP = dist(W[:, kept] @ belonging((1 - F / F.max())[np.ix_(kept, kept)], form[kept]))
        formed = not math.isnan(r(DT, DE))
        rpt = r(DP, DT) if formed else math.nan
        rte = r(DT, DE) if formed else math.nan
        rpx = r(DP, DX)
        rpxt = pcr(rpx, rpt, r(DX, DT)) if formed else math.nan
        row = [rpt, rpx, rpxt, rpt * rte, rpx * r(DX, DE)]
        if 1 not in idx and 2 not in idx:
            assert max(abs(a - b) for a, b in zip(row, old_phyl[name])) < 2e-6, name
        ph.write(name + "|" + "|".join("nan" if math.isnan(v) else "%.6f" % v for v in row) + "\n")
ph.close()
