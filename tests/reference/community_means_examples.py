# The values of the example data set (examples/) that depend on the
# community-weighted means T, with the missing Height of Lotus left out of the
# mean of its plots and the nominal GrowthForm left out of T (its column 0).
# Read before functional_examples.out and functional_phylogeny.out by the
# end-to-end tests: a block of the same title here replaces the one there.
#
# T[c][j] = sum w_ck b_kj / sum w_ck over the species k present in plot c
# whose value is present; columns to unit length; DT Euclidean. The matrices
# that do not depend on T (X, P, Rf and the X and Rf of the run without
# Height) are computed here as functional_examples.R and functional_phylogeny.R
# compute them and checked against their .out files (6 decimals); the
# statistics that do not depend on T are kept from functional_phylogeny.out. The statistics follow
# functional_phylogeny.R: Mantel correlations of the lower triangles, partials
# (r(ab) - r(ac) r(bc)) / sqrt((1 - r(ac)^2)(1 - r(bc)^2)), second order from
# the inverse correlation matrix; RV coefficients with the partials on the
# residuals of the regression on the first k principal components of the
# controls (correlation matrix, k = min(axes kept, floor((n - 2) / 2))).
# DE: E centred, columns to unit sum of squares, Euclidean.
#
# Run from the repository root:
#   /usr/bin/python3 tests/reference/community_means_examples.py
# It writes tests/reference/community_means_examples.out.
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


def block(path, title, rows):
    lines = open(path).read().split("\n")
    at = lines.index(title)
    return np.array([[float(v) for v in lines[at + 1 + i].split()] for i in range(rows)])


def stats_block(path, title):
    lines = open(path).read().split("\n")
    at = lines.index(title)
    values = {}
    for line in lines[at + 1:]:
        if not line.startswith("  "):
            break
        name, v = line.split()
        values[name] = float(v)
    return values


B = read_matrix("examples/grassland_B.txt", 12)
W = read_matrix("examples/grassland_W.txt", 12).T  # plots by species
E = read_matrix("examples/grassland_E.txt", 8)
NOMINAL = 2  # GrowthForm


def cwm(W, B, mask):
    c, n = W.shape
    T = np.zeros((c, B.shape[1]))
    for i in range(c):
        for j in range(B.shape[1]):
            if not mask[j]:
                continue
            ks = [k for k in range(n) if W[i, k] != 0 and B[k, j] != MV]
            T[i, j] = sum(W[i, k] * B[k, j] for k in ks) / sum(W[i, k] for k in ks) if ks else MV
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
    return float(np.corrcoef(lowtri(a), lowtri(b))[0, 1])


def pmantel(x, y, z):
    rxy, rxz, ryz = r(x, y), r(x, z), r(y, z)
    return (rxy - rxz * ryz) / np.sqrt((1 - rxz ** 2) * (1 - ryz ** 2))


def second_order(a, b, c, d):
    R = np.corrcoef(np.vstack([lowtri(a), lowtri(b), lowtri(c), lowtri(d)]))
    P = np.linalg.inv(R)
    return -P[0, 1] / np.sqrt(P[0, 0] * P[1, 1])


def centred(M):
    return M - M.mean(axis=0)


def rv(A, B):
    A, B = centred(A), centred(B)
    return np.sum((A.T @ B) ** 2) / np.sqrt(np.sum((A.T @ A) ** 2) * np.sum((B.T @ B) ** 2))


def procrustes(A, B):
    n = A.shape[0]
    A, B = centred(A), centred(B)
    A = A / np.sqrt(np.sum(A ** 2) / (n - 1))
    B = B / np.sqrt(np.sum(B ** 2) / (n - 1))
    return np.sum(np.linalg.svd(A.T @ B / (n - 1), compute_uv=False))


def residuals_pc(A, C):
    Cs = (C - C.mean(axis=0)) / C.std(axis=0, ddof=1)
    ev, vec = np.linalg.eigh(np.corrcoef(C.T))
    order = np.argsort(ev)[::-1]
    ev, vec = ev[order], vec[:, order]
    kept = int(np.sum(ev > 1e-8 * np.sum(ev[ev > 0])))
    k = min(kept, (A.shape[0] - 2) // 2)
    S = Cs @ vec[:, :k]
    X = np.hstack([np.ones((A.shape[0], 1)), S])
    coef, *_ = np.linalg.lstsq(X, A, rcond=None)
    return A - X @ coef


def prv(A, B, C):
    return rv(residuals_pc(A, C), residuals_pc(B, C))


def show(f, title, M):
    f.write(title + " \n")
    for row in M:
        f.write(" ".join("%.6f" % v for v in row) + "\n")


# The matrices that do not depend on T, recomputed here in full precision
# and checked against the 6 decimals R printed: the Gower similarity (SLA and
# Height interval over their present values, GrowthForm nominal, Clonality
# binary with double absences counted, Flowering by its midranks as interval),
# the fuzzy belonging (mean similarity to each type's members, rows to unit
# sum), Rao's entropy with d = sqrt(1 - S) and Q from Sf = F / max(F).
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


def gower(columns):
    n = B.shape[0]
    S = np.zeros((n, n))
    data = {0: B[:, 0], 1: B[:, 1], 2: B[:, 2], 3: B[:, 3], 4: midranks(B[:, 4])}
    for a in range(n):
        for b in range(n):
            total, count = 0.0, 0
            for j in columns:
                x, y = data[j][a], data[j][b]
                if x == MV or y == MV:
                    continue
                if j in (2, 3):
                    total += 0.0 if x == y else 1.0
                else:
                    present = data[j][data[j] != MV]
                    total += abs(x - y) / (present.max() - present.min())
                count += 1
            S[a, b] = 1 - total / count
    return S


def belonging(S, types):
    U = np.array([[S[i, types == t].mean() for t in sorted(set(types))] for i in range(S.shape[0])])
    return U / U.sum(axis=1, keepdims=True)


def rao(W, d):
    p = W / W.sum(axis=1, keepdims=True)
    return np.array([p[i] @ d @ p[i] for i in range(W.shape[0])])


species = np.arange(12)
form = B[:, 2]
S = gower([0, 1, 2, 3, 4])
S4 = gower([0, 2, 3, 4])
F = read_matrix("examples/grassland_F.txt", 12)
Sf = F / F.max()
X_full = W @ belonging(S, species)
X4_full = (W / W.sum(axis=1, keepdims=True)) @ belonging(S4, form)
P_full = W @ belonging(1 - Sf, species)
Rf_full = rao(W, np.sqrt(1 - S))
Rf4_full = rao(W, np.sqrt(1 - S4))
for mine, title, rows in [(X_full, "X, types by species ", 8), (X4_full, "X, growth form, without Height, W standardised ", 8)]:
    assert np.max(np.abs(mine - block("tests/reference/functional_examples.out", title, rows))) < 1e-6, title
for mine, title, rows in [(P_full, "P ", 8), (Rf_full.reshape(1, -1), "Rf ", 1),
                          (Rf4_full.reshape(1, -1), "Rf without Height ", 1)]:
    assert np.max(np.abs(mine - block("tests/reference/functional_phylogeny.out", title, rows))) < 1e-6, title

out = open("tests/reference/community_means_examples.out", "w")
W1 = W / W.sum(axis=1, keepdims=True)
mask = [1, 1, 0, 1, 1]
T = cwm(W1, B, mask)
Tn = unit_length(T)
show(out, "T", T)
show(out, "T normalised", Tn)
DT = dist(Tn)
show(out, "DT", DT)

# The statistics of the example session with its phylogeny (Mantel).
Ec = centred(E)
Ec = Ec / np.sqrt(np.sum(Ec ** 2, axis=0))
DE = dist(Ec)
X, P = X_full, P_full
R = (1 / (1 - Rf_full)).reshape(-1, 1)
DX, DP, DR = dist(X), dist(P), dist(R)
old = stats_block("tests/reference/functional_phylogeny.out",
                  "Observed statistics, examples with phylogeny, Mantel, Euclidean")
new = dict(old)
new.update({"TE": r(DT, DE), "XE.T": pmantel(DX, DE, DT), "XE.TR": second_order(DX, DE, DT, DR),
            "PT": r(DP, DT), "PX.T": pmantel(DP, DX, DT), "TE.P": pmantel(DT, DE, DP),
            "XE.TP": second_order(DX, DE, DT, DP), "PE.T": pmantel(DP, DE, DT)})
# A check of the inputs read from R: r(XE) and ro(PE.X) recomputed here.
assert abs(r(DX, DE) - old["XE"]) < 1e-5 and abs(pmantel(DP, DE, DX) - old["PE.X"]) < 1e-5
out.write("Observed statistics, examples with phylogeny, Mantel, Euclidean\n")
for name, v in new.items():
    out.write("  %-6s %.10g\n" % (name, v))

# The run of golden_examples_forms.txt: Height left out, types by growth form,
# W standardised, RV. T of SLA, Clonality and Flowering.
X4 = X4_full
R4 = (1 / (1 - Rf4_full)).reshape(-1, 1)
T4 = unit_length(cwm(W1, B, [1, 0, 0, 1, 1]))[:, [0, 3, 4]]
old4 = stats_block("tests/reference/functional_phylogeny.out",
                   "Observed statistics, examples, growth form, without Height, W standardised, RV")
assert abs(rv(X4, Ec) - old4["XE"]) < 1e-5
new4 = dict(old4)
new4.update({"TE": rv(T4, Ec), "XE.T": prv(X4, Ec, T4), "XE.TR": prv(X4, Ec, np.hstack([T4, R4])),
             "RV.check": rv(T4, Ec)})
out.write("Observed statistics, examples, growth form, without Height, W standardised, RV\n")
for name, v in new4.items():
    out.write("  %-8s %.10g\n" % (name, v))

out.write("r(TE) of the example data, all traits, RV and Procrustes\n")
out.write("  RV     %.10g\n  PROC   %.10g\n" % (rv(Tn, Ec), procrustes(Tn, Ec)))

# The same formulas with the former T reproduce the R values (a check).
Bz = B.copy()
Bz[Bz == MV] = 0
T_former = unit_length(W1 @ Bz)
T4_former = unit_length(W1 @ Bz[:, [0, 2, 3, 4]])
assert abs(r(dist(T_former), DE) - old["TE"]) < 1e-9
assert abs(second_order(DX, DE, dist(T_former), DP) - old["XE.TP"]) < 1e-7
assert abs(prv(X4, Ec, T4_former) - old4["XE.T"]) < 1e-7
assert abs(prv(X4, Ec, np.hstack([T4_former, R4])) - old4["XE.TR"]) < 1e-7

# What changed, for the notes (not read by the tests).
out.write("\nChanged from the former T (Height of Lotus as 0, GrowthForm averaged):\n")
for name in new:
    if abs(new[name] - old[name]) > 5e-11:
        out.write("  %-6s %.6f -> %.6f\n" % (name, old[name], new[name]))
for name in new4:
    if abs(new4[name] - old4[name]) > 5e-11:
        out.write("  RV %-8s %.6f -> %.6f\n" % (name, old4[name], new4[name]))
out.close()
