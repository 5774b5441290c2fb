# Reference values of the community-weighted means T with missing and
# nominal trait values, for tests/functional/community_traits_test.cpp,
# tests/functional/scaling_up_test.cpp and the joint permutation test.
#
# The rule: T[c][j] = sum w_ck b_kj / sum w_ck over the OTUs k present in
# community c (w neither 0 nor -999) whose value b_kj is present (not -999);
# no such OTU: the cell is missing. Nominal traits (type 2) are left out of T
# (their column 0). Then the columns to unit length over their present cells,
# DT = Euclidean distances over the traits present in both communities (no
# trait in common: 0), r(TE) = Pearson correlation of the upper triangles of
# DT and DE.
#
# Run from the repository root:
#   /usr/bin/python3 tests/reference/community_means.py
# It writes tests/reference/community_means.out (the fixtures) and
# tests/reference/community_means_perms.out (r(TE) of every arrangement of
# fixture J: the six OTU numbers of B's rows taken by OTUs 1..6, then r(TE)).
import itertools

import numpy as np

MV = -999.0


def cwm(W, B, mask):
    c, n = W.shape
    T = np.zeros((c, B.shape[1]))
    for i in range(c):
        row = W[i]
        present = [k for k in range(n) if row[k] != 0 and row[k] != MV]
        tot = sum(row[k] for k in present)
        for j in range(B.shape[1]):
            if not mask[j]:
                continue
            ks = [k for k in present if B[k, j] != MV]
            if not ks:
                T[i, j] = MV
                continue
            T[i, j] = sum(row[k] * B[k, j] for k in ks) / sum(row[k] for k in ks)
            _ = tot
    return T


def unit_length(T):
    T = T.copy()
    for j in range(T.shape[1]):
        keep = T[:, j] != MV
        s = np.sqrt(np.sum(T[keep, j] ** 2))
        if s > 0:
            T[keep, j] /= s
    return T


def euclid_mv(T):
    c = T.shape[0]
    D = np.zeros((c, c))
    for a in range(c):
        for b in range(c):
            both = (T[a] != MV) & (T[b] != MV)
            D[a, b] = np.sqrt(np.sum((T[a, both] - T[b, both]) ** 2))
    return D


def upper(D):
    c = D.shape[0]
    return np.array([D[a, b] for a in range(c) for b in range(a + 1, c)])


def mantel(DA, DB):
    return float(np.corrcoef(upper(DA), upper(DB))[0, 1])


def show(f, name, M):
    f.write(name + "\n")
    for row in np.atleast_2d(M):
        f.write(" ".join("%.9g" % v for v in row) + "\n")


out = open("tests/reference/community_means.out", "w")

# Fixture F (tests/functional/fixture_f.hpp): b binary, n nominal, q
# quantitative with -999; W raw.
BF = np.array([[1, 1, 1], [0, 2, 3], [1, 1, 5], [1, 2, MV]], dtype=float)
WF = np.array([[2, 1, 1, 0], [0, 1, 1, 2], [1, 0, 0, 7]], dtype=float)
EF = np.array([[1, 0], [2, 1], [4, 1]], dtype=float)
DEF = euclid_mv(EF)
TF_all = cwm(WF, BF, [1, 1, 1])
show(out, "F: T of every trait (n as a number)", TF_all)
show(out, "F: that T normalised", unit_length(TF_all))
TF = cwm(WF, BF, [1, 0, 1])
TFn = unit_length(TF)
show(out, "F: T without the nominal n", TF)
show(out, "F: T normalised", TFn)
DTF = euclid_mv(TFn)
show(out, "F: DT", DTF)
out.write("F: r(TE) %.9g\n" % mantel(DEF, DTF))
EF_missing = EF.copy()
EF_missing[1, 1] = MV  # E with a missing value, left out of DE
out.write("F: r(TE) with e2 of c2 missing %.10g\n" % mantel(euclid_mv(EF_missing), DTF))

# Fixture M: 5 OTUs, traits h (quantitative, -999 in OTUs 1 and 4), g
# (nominal), s (quantitative, -999 in OTUs 3 and 5); 4 communities:
# c1 holds OTU 1 (90) and OTU 2 (10): h only from the rare OTU 2;
# c2 holds OTU 4 alone: h missing;
# c3 every OTU at 1;
# c4 OTU 2 (3), OTU 3 (1) and OTU 5 with a missing abundance (-999).
BM = np.array([[MV, 1, 2], [10, 2, 4], [20, 1, MV], [MV, 3, 6], [30, 2, MV]], dtype=float)
WM = np.array([[90, 10, 0, 0, 0], [0, 0, 0, 5, 0], [1, 1, 1, 1, 1], [0, 3, 1, 0, MV]], dtype=float)
TM = cwm(WM, BM, [1, 0, 1])
TMn = unit_length(TM)
show(out, "M: T (g nominal, left out)", TM)
show(out, "M: T normalised", TMn)
show(out, "M: DT", euclid_mv(TMn))

# Fixture J for the joint test: 6 OTUs, 5 communities, two quantitative
# traits with -999, one ecosystem variable.
BJ = np.array([[1.0, 5], [MV, 3], [2.5, MV], [4.0, 1], [MV, 2], [3.0, 6]])
WJ = np.array([[3, 1, 0, 0, 2, 0], [0, 2, 2, 1, 0, 0], [1, 0, 0, 0, 4, 0], [0, 0, 1, 3, 0, 2],
               [2, 0, 0, 0, 1, 5]], dtype=float)
EJ = np.array([[0.5], [1.7], [2.2], [3.9], [4.1]])
DEJ = euclid_mv(EJ)


def rte(perm):
    T = cwm(WJ, BJ[list(perm)], [1, 1])
    return mantel(DEJ, euclid_mv(unit_length(T)))


TJ = cwm(WJ, BJ, [1, 1])
show(out, "J: T", TJ)
show(out, "J: T normalised", unit_length(TJ))
show(out, "J: DT", euclid_mv(unit_length(TJ)))
observed = rte(range(6))
out.write("J: r(TE) %.12g\n" % observed)
values = {}
with open("tests/reference/community_means_perms.out", "w") as perms:
    for p in itertools.permutations(range(6)):
        v = rte(p)
        values[p] = v
        perms.write(" ".join(str(k + 1) for k in p) + " %.12g\n" % v)
at_least = sum(1 for v in values.values() if v >= observed - 1e-9)
out.write("J: exact P over the 720 arrangements %d/720 = %.9g\n" % (at_least, at_least / 720))
gap = min(abs(v - observed) for p, v in values.items() if abs(v - observed) > 1e-9)
out.write("J: smallest gap to the observed r(TE) among the others %.3g\n" % gap)
ties = sum(1 for v in values.values() if abs(v - observed) <= 1e-9)
out.write("J: arrangements with the observed r(TE) %d\n" % ties)
out.close()
