"""K's statistics on T where a community keeps a composition but has no T.

Six OTUs with q1, a third trait and q2; OTUs 2 and 6, the only OTUs of the
fifth of six communities, have a value of the third trait alone: n, nominal
(states 1 2 1 2 1 3), or k, 5 in every OTU (a trait without variation). A
subset of the third trait with q1 or q2 types OTUs 2 and 6, so the fifth
community keeps its composition X, but T (the means of q1 and q2: a nominal
trait and a trait without variation do not enter it) has no value there.
Every statistic on T is over the five other communities, E formed over them
(kind "different": each variable centred and scaled to unit sum of squares;
"gower": DE the mean over the variables of |a - b| / range, the range over
those communities). Gower similarity between the typed OTUs (a nominal trait
1 where the states match, a trait without range 1), fuzzy belonging to the
distinct members of each of the types (1 1 2 2 3 3: a member counts once
only beside one with the same missing traits and a similarity of 1),
X = W U. Names: c9_rTE, c9_rXE, c9_rXT, c9_rXET the Mantel correlations of
criterion 9's line (r(XE) over the pairs of DT), c17 criterion 17's Mantel
r(XE.TR), R = 1 / (1 - Q) with the Rao entropy Q over the typed OTUs and the
dissimilarity sqrt(1 - s); c9_rTE is also criterion 10's r(TE) of q1 and q2
alone.

Run from the repository root:
  /usr/bin/python3 tests/reference/traitrank_communities_without_t.py > tests/reference/traitrank_communities_without_t.out
"""
import numpy as np

# The communities, E and the helpers of the emptied-community reference (the
# same six communities and E).
from traitrank_emptied_community import E3, W, dist, ecosystem, partial2, pcr, r, show

NA = np.nan
TYPES = np.array([1, 1, 2, 2, 3, 3])
Q1 = np.array([1, NA, 4, 7, 11, NA])
Q2 = np.array([10, NA, 14, 18, 11, NA])


def traits(third):
    """The traits: (values, nominal) by label."""
    if third == "n":
        return {"q1": (Q1, False), "n": (np.array([1, 2, 1, 2, 1, 3.0]), True), "q2": (Q2, False)}
    return {"q1": (Q1, False), "k": (np.full(6, 5.0), False), "q2": (Q2, False)}


def gower(B, cols, otus):
    n = len(otus)
    S = np.eye(n)
    for a in range(n):
        for c in range(n):
            if a == c:
                continue
            tot, cnt = 0.0, 0
            for v in cols:
                values, nominal = B[v]
                x, y = values[otus[a]], values[otus[c]]
                if np.isnan(x) or np.isnan(y):
                    continue
                rng = np.nanmax(values) - np.nanmin(values)
                tot += (x == y) if nominal else (1.0 if rng == 0 else 1 - abs(x - y) / rng)
                cnt += 1
            S[a, c] = tot / cnt
    return S


def belonging(B, cols, otus, S):
    part = TYPES[otus]
    missing = [tuple(np.isnan(B[v][0][i]) for v in cols) for i in otus]
    groups = sorted(set(part))
    U = np.zeros((len(otus), len(groups)))
    for g, grp in enumerate(groups):
        keep = []
        for j in np.where(part == grp)[0]:
            if not any(missing[j] == missing[k] and abs(S[j, k] - 1) < 1e-12 for k in keep):
                keep.append(j)
        U[:, g] = S[:, keep].sum(axis=1) / len(keep)
    return U / U.sum(axis=1, keepdims=True)


def means(B, cols, rows):
    """Community means over the OTUs with a value, columns to unit length."""
    T = np.zeros((len(rows), len(cols)))
    for c, v in enumerate(cols):
        values = B[v][0]
        for a, i in enumerate(rows):
            k = (W[i] != 0) & ~np.isnan(values)
            T[a, c] = np.sum(W[i, k] * values[k]) / np.sum(W[i, k]) if k.any() else NA
    return T / np.sqrt(np.nansum(T ** 2, axis=0))


def values(third, cols, kind):
    B = traits(third)
    otus = [i for i in range(6) if any(not np.isnan(B[v][0][i]) for v in cols)]
    S = gower(B, cols, otus)
    X = W[:, otus] @ belonging(B, cols, otus, S)
    # T of the traits that enter it and vary; the communities with a value.
    ofT = [v for v in cols if v in ("q1", "q2")]
    rows = [c for c in range(6) if any((W[c] != 0)[~np.isnan(B[v][0])].any() for v in ofT)]
    DX, DT, DE = dist(X[rows]), dist(means(B, ofT, rows)), ecosystem(E3[rows], kind)[1]
    Dq = np.sqrt(np.clip(1 - S, 0, None))
    R = np.array([1 / (1 - (W[c, otus] / W[c, otus].sum()) @ Dq @ (W[c, otus] / W[c, otus].sum())) for c in rows])
    DR = np.abs(R[:, None] - R[None, :])
    rxe, rte, rxt = r(DX, DE), r(DT, DE), r(DX, DT)
    return {
        "withT": len(rows),
        "c9_rTE": rte,
        "c9_rXE": rxe,
        "c9_rXT": rxt,
        "c9_rXET": pcr(rxe, rxt, rte),
        "c17": partial2(DX, DE, DT, DR),
    }


for third in ("n", "k"):
    for kind in ("different", "gower"):
        for cols in (["q1", third], [third, "q2"], ["q1", third, "q2"]):
            show(f"E {kind} subset " + " ".join(cols), values(third, cols, kind))
