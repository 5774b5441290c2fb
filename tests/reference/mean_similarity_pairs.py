"""Reference values for OTU pairs without a trait in common (fixture M).

Two quantitative traits t1, t2 of six OTUs: OTUs 1 and 2 have t1 only, OTUs
3 and 4 t2 only, OTUs 5 and 6 both, so the 4 pairs (1 or 2, 3 or 4) of the 15
share no trait and their Gower similarity is unknown. Such a pair takes the
mean similarity of the 11 pairs that have one, and every use of S reads that
value: the fuzzy belonging U, X = W U and the Rao entropy, whose
dissimilarity is d = sqrt(1 - s) (square-root option) of the same s.

- Gower: s = mean over the traits both OTUs have of 1 - |a - b| / range, the
  range of a trait over the OTUs with a value; each trait's term rounded to
  float, as the program stores its partial similarities, and s to float.
- U[i][k] = mean of s(i, m) over the members m of type k (i itself with
  s = 1), each row then to unit sum; types (1, 2, 1, 2, 2, 1).
- X = W U (W as given); DX and DE Euclidean; r(XE) the Mantel correlation.
- R = 1 / (1 - Q), Q = sum_ij p_i p_j sqrt(1 - s_ij), p = each community's
  composition at unit total; r(RE) the Mantel correlation of |R_a - R_b|
  with DE.
- Rf = Q itself, the Rao quadratic entropy the report prints per
  community, and FR = D - Rf, D the Gini-Simpson index 1 - sum_i p_i^2.
- "former": the values of the previous rule (S 0 at those pairs for U, d 0
  for the Rao entropy), for the note.

- K's Euclidean distance between OTUs (criterion 16 with that resemblance):
  each trait to 0..1 over the OTUs with a value ((v - min) / range), d the
  Euclidean distance over the traits both OTUs have, a pair without one
  given the mean distance of the others; the Rao entropy over sqrt(d):
  "euclidean.RE".

Both OTU orders (as given, and reversed) give the same values: the fill is a
function of the set of pairs.

Run from the repository root:
  /usr/bin/python3 tests/reference/mean_similarity_pairs.py > tests/reference/mean_similarity_pairs.out
"""
import numpy as np

MV = -999.0
B = np.array([[1.0, MV], [2.0, MV], [MV, 10.0], [MV, 30.0], [4.0, 20.0], [3.5, 12.0]])
TYPES = np.array([1, 2, 1, 2, 2, 1])
W = np.array([[3, 1, 0, 0, 2, 0], [0, 2, 1, 0, 0, 3], [1, 0, 0, 4, 1, 0], [0, 0, 2, 1, 0, 2], [2, 0, 0, 0, 3, 1]],
             dtype=float)
E = np.array([[0.5], [1.7], [2.2], [3.9], [4.1]])


def f32(x):
    return float(np.float32(x))


def gower(Bm):
    """S with nan at the pairs that share no trait."""
    n, p = Bm.shape
    ranges = [np.ptp(Bm[Bm[:, j] != MV, j]) for j in range(p)]
    S = np.full((n, n), np.nan)
    for a in range(n):
        S[a, a] = 1.0
        for b in range(a + 1, n):
            terms = [f32(1 - abs(Bm[a, j] - Bm[b, j]) / ranges[j]) for j in range(p)
                     if Bm[a, j] != MV and Bm[b, j] != MV]
            if terms:
                S[a, b] = S[b, a] = f32(sum(terms) / len(terms))
    return S


def filled(S):
    """The unknown pairs given the mean similarity of the others."""
    n = S.shape[0]
    upper = [S[a, b] for a in range(n) for b in range(a + 1, n)]
    defined = [v for v in upper if not np.isnan(v)]
    mean = f32(np.mean(defined)) if defined else 1.0
    out = S.copy()
    out[np.isnan(out)] = mean
    return out, len(upper) - len(defined), len(upper), mean


def belonging(S, types):
    groups = sorted(set(types))
    U = np.zeros((S.shape[0], len(groups)))
    for g, grp in enumerate(groups):
        members = np.where(types == grp)[0]
        U[:, g] = S[:, members].mean(axis=1)
    return U / U.sum(axis=1, keepdims=True)


def dist(M):
    M = M.reshape(M.shape[0], -1)
    return np.sqrt(((M[:, None, :] - M[None, :, :]) ** 2).sum(axis=2))


def mantel(A, Bd):
    n = A.shape[0]
    iu = np.triu_indices(n, 1)
    return float(np.corrcoef(A[iu], Bd[iu])[0, 1])


def rao(Wm, D):
    P = Wm / Wm.sum(axis=1, keepdims=True)
    return np.array([1 / (1 - P[c] @ D @ P[c]) for c in range(Wm.shape[0])])


def rao_q(Wm, D):
    P = Wm / Wm.sum(axis=1, keepdims=True)
    return np.array([P[c] @ D @ P[c] for c in range(Wm.shape[0])])


def gini_simpson(Wm):
    P = Wm / Wm.sum(axis=1, keepdims=True)
    return 1 - (P ** 2).sum(axis=1)


def euclidean(Bm):
    """K's Euclidean distances on 0..1-scaled traits, nan without a common trait."""
    n, p = Bm.shape
    X = np.full(Bm.shape, np.nan)
    for j in range(p):
        here = Bm[:, j] != MV
        lo, hi = Bm[here, j].min(), Bm[here, j].max()
        X[here, j] = [f32(v) for v in (Bm[here, j] - lo) / (hi - lo)]
    D = np.zeros((n, n))
    for a in range(n):
        for b in range(a + 1, n):
            both = ~np.isnan(X[a]) & ~np.isnan(X[b])
            D[a, b] = D[b, a] = f32(np.sqrt(np.sum((X[a, both] - X[b, both]) ** 2))) if both.any() else np.nan
    return D


def values(order):
    Bm, Wm, types = B[order], W[:, order], TYPES[order]
    S0 = gower(Bm)
    S, undefined, pairs, mean = filled(S0)
    U = belonging(S, types)
    X = Wm @ U
    DE = dist(E)
    R = rao(Wm, np.sqrt(np.clip(1 - S, 0, None)))
    Q = rao_q(Wm, np.sqrt(np.clip(1 - S, 0, None)))
    # The former rule: 0 for U, and a dissimilarity 0 for the Rao entropy.
    Uf = belonging(np.nan_to_num(S0, nan=0.0), types)
    Df = np.sqrt(np.clip(1 - S0, 0, None))
    Df[np.isnan(Df)] = 0.0
    Rf = rao(Wm, Df)
    De, _, _, _ = filled(euclidean(Bm))
    Re = rao(Wm, np.sqrt(De))
    return {
        "undefined": undefined, "pairs": pairs, "mean": mean, "S": S, "U": U, "X": X, "R": R,
        "Rf": Q, "FR": gini_simpson(Wm) - Q,
        "XE": mantel(dist(X), DE), "RE": mantel(dist(R), DE),
        "former.XE": mantel(dist(Wm @ Uf), DE), "former.RE": mantel(dist(Rf), DE),
        "euclidean.RE": mantel(dist(Re), DE),
    }


if __name__ == "__main__":
    given = values(list(range(6)))
    reverse = values(list(range(5, -1, -1)))
    for key in ("XE", "RE", "mean", "euclidean.RE"):
        assert abs(given[key] - reverse[key]) < 1e-12, key
    assert np.allclose(given["X"], reverse["X"][:, ::-1]) or np.allclose(given["X"], reverse["X"])

    for name, v in (("given", given), ("reversed", reverse)):
        print("fixture M, OTUs %s" % ("1 to 6" if name == "given" else "6 to 1"))
        print("  undefined %d of %d" % (v["undefined"], v["pairs"]))
        print("  mean %.9g" % v["mean"])
        print("  XE %.10g" % v["XE"])
        print("  RE %.10g" % v["RE"])
        print("  former.XE %.10g" % v["former.XE"])
        print("  former.RE %.10g" % v["former.RE"])
        print("  euclidean.RE %.10g" % v["euclidean.RE"])
        n = v["S"].shape[0]
        print("  S " + " ".join("%.9g" % v["S"][a, b] for a in range(n) for b in range(a + 1, n)))
        print("  U " + " ".join("%.9g" % x for x in v["U"].ravel()))
        print("  X " + " ".join("%.9g" % x for x in v["X"].ravel()))
        print("  R " + " ".join("%.9g" % x for x in v["R"]))
        print("  Rf " + " ".join("%.9g" % x for x in v["Rf"]))
        print("  FR " + " ".join("%.9g" % x for x in v["FR"]))
