"""Exact P of the joint test (Mantel, Euclidean distances, Rao on
square-rooted dissimilarities, no phylogeny) where the arrangements of the
OTUs are few: every distinct arrangement within the groups of the same
missing traits is enumerated (OTUs identical in B, U and Sb counted once),
its statistics recomputed from their definitions (functional2_replay.py),
and k = the arrangements, the identity included, whose statistic reaches the
observed one. The fixtures are those of
tests/functional/missing_pattern_groups_test.cpp (ExactFixture); the C++
test expects P = k / A for every seed and number of iterations of at least A.

Run: /usr/bin/python3 tests/reference/exact_enumeration.py
"""
import itertools

import numpy as np

import functional2_replay as f2

M = -999.0
# W of the 6-OTU case, as OTUs x communities, and E (one variable).
W6 = np.array([[1, 0, 1, 1, 0, 4], [1, 0, 2, 3, 0, 2], [0, 0, 2, 0, 0, 5], [0, 0, 1, 0, 1, 1],
               [2, 1, 2, 2, 1, 0], [0, 0, 0, 0, 0, 4]], dtype=float).T
E6 = np.array([[1.22041], [1.30583], [0.66531], [1.13174], [1.0154], [-0.46718]])


def similarity(B):
    """Sb: 1 - mean |difference| / 20 over the traits both OTUs have (0.5
    where none), in double, then stored in single precision."""
    B = B.astype(np.float64)
    n = B.shape[0]
    S = np.ones((n, n))
    for a in range(n):
        for b in range(n):
            if a == b:
                continue
            ok = (B[a] != M) & (B[b] != M)
            if ok.any():
                total = 0.0
                for d in np.abs(B[a, ok] - B[b, ok]):
                    total += d
                S[a, b] = 1 - total / ok.sum() / 20
            else:
                S[a, b] = 0.5
    return S.astype(np.float32)


def belonging(B, g):
    """U: OTU k belongs to type j (centre 2 + 3 j) by 1 / (1 + |m - centre|),
    m the mean of its values (the types equal where none), unit-summed: a
    function of its row of B, so OTUs with the same row have the same."""
    U = np.ones((B.shape[0], g))
    for k in range(B.shape[0]):
        values = [float(v) for v in B[k] if v != M]
        if values:
            m = 0.0
            for v in values:
                m += v
            m /= len(values)
            U[k] = [1 / (1 + abs(m - (2 + 3 * j))) for j in range(g)]
        total = 0.0
        for j in range(g):
            total += U[k, j]
        U[k] /= total
    return U


FIXTURES = {
    # Groups {1, 5} and {3, 4}; OTUs 2 and 6 alone: A = 4.
    "four": [[7.1125, 13.4699, 1], [3.25, M, 2], [M, 7.1881, 3], [M, 16.298, 4], [9.9319, 11.4829, 5], [M, M, 6]],
    # One pair free (OTUs 1 and 2): A = 2.
    "two": [[2.0, M, 1], [6.5, M, 2], [M, 4.0, 3], [1.0, 3.0, 4], [M, M, 5], [3.0, M, M]],
    # Groups of 3 (OTUs 1, 2, 3) and 2 (OTUs 4, 5), OTU 6 alone: A = 12.
    "twelve": [[1.5, M, 1], [4.0, M, 2], [9.0, M, 3], [M, 2.0, 4], [M, 7.5, 5], [3.0, 3.0, 6]],
    # A group of 3 (OTUs 1, 2, 3), OTUs 2 and 3 identical: A = 3; OTUs 4,
    # 5 and 6 alone.
    "identical pair": [[1.5, M, 1], [4.0, M, 2], [4.0, M, 2], [M, 2.0, 4], [6.0, 6.5, 5], [3.0, 3.0, M]],
    # Only OTUs 2 and 3 share a pattern, and they are identical: A = 1.
    "identical only": [[1.5, 2.5, 1], [4.0, M, 2], [4.0, M, 2], [M, 2.0, 4], [M, M, 5], [3.0, M, M]],
}


# With a phylogeny: the fixture of that name and per OTU its taxon (Q the
# crisp belonging to the taxa, Sf 1 within a taxon and 0.4 between): OTUs 2
# and 3, identical in B, U and Sb, in different taxa are not identical.
PHYLOGENIES = {
    "identical pair, two taxa": ("identical pair", [0, 0, 1, 1, 1, 1]),
    "identical only, two taxa": ("identical only", [0, 0, 1, 1, 1, 1]),
}


def fixture(name):
    B = np.array(FIXTURES[name], dtype=np.float32)
    return B, similarity(B), belonging(B, 3), W6, E6


def taxa(taxon):
    n = len(taxon)
    Q = np.array([[1.0 if taxon[k] == t else 0.0 for t in range(max(taxon) + 1)] for k in range(n)])
    Sf = np.array([[1.0 if taxon[a] == taxon[b] else 0.4 for b in range(n)] for a in range(n)])
    return Q, Sf


def groups_of(B):
    first = f2.pattern_firsts(B)
    return [[k for k in range(len(first)) if first[k] == f] for f in sorted(set(first))]


def exchangeable(S, a, b):
    n = S.shape[0]
    return S[a, a] == S[b, b] and all(S[a, c] == S[b, c] for c in range(n) if c not in (a, b))


def classes(B, U, S, Q=None, Sf=None):
    n = B.shape[0]
    cls = list(range(n))
    for b in range(n):
        for a in range(b):
            if cls[a] != a:
                continue
            same = np.array_equal(B[a], B[b]) and np.array_equal(U[a], U[b]) and exchangeable(S, a, b)
            if Q is not None:
                same = same and np.array_equal(Q[a], Q[b]) and exchangeable(Sf, a, b)
            if same:
                cls[b] = a
                break
    return cls


def arrangements(B, U, S, Q=None, Sf=None):
    """Every distinct arrangement (OTU k takes the row of order[k])."""
    cls = classes(B, U, S, Q, Sf)
    seen = set()
    per_group = [list(itertools.permutations(g)) for g in groups_of(B)]
    n = B.shape[0]
    for choice in itertools.product(*per_group):
        order = list(range(n))
        for g, perm in zip(groups_of(B), choice):
            for pos, src in zip(g, perm):
                order[pos] = src
        key = tuple(cls[o] for o in order)
        if key not in seen:
            seen.add(key)
            yield order


class Exact(f2.Run):
    def __init__(self, B, S, U, W, E):
        self.B, self.Sb, self.U, self.W = B, S, U, W
        self.Q = np.zeros((B.shape[0], 1))
        self.Sf = np.zeros((B.shape[0], B.shape[0]))
        self.chord = False
        self.DE, self.DY, self.DZ = f2.euclid_mv(E), f2.euclid_mv(W), f2.euclid_mv(W)
        self.two_tailed = False


COUNTED = ["XE", "TE", "XE.T", "RE", "XE.TR", "TY", "TZ", "XY", "XZ", "XY.T", "XZ.T"]

if __name__ == "__main__":
    for name in list(FIXTURES) + list(PHYLOGENIES):
        Q = Sf = None
        if name in PHYLOGENIES:
            Q, Sf = taxa(PHYLOGENIES[name][1])
        B, S, U, W, E = fixture(PHYLOGENIES[name][0] if name in PHYLOGENIES else name)
        run = Exact(B, S, U, W, E)
        n = B.shape[0]
        observed = run.statistics(list(range(n)), True)
        orders = list(arrangements(B, U, S, Q, Sf))
        k = {s: 0 for s in COUNTED}
        for order in orders:
            v = run.statistics(order, False)
            for s in COUNTED:
                k[s] += f2.reaches(v[s], observed[s], s in f2.PARTIALS)
        print(name, "A", len(orders))
        print("  observed", " ".join("%s %.9g" % (s, observed[s]) for s in COUNTED))
        print("  k", " ".join("%s %d" % (s, k[s]) for s in COUNTED))
        if name == "two":
            other = run.statistics(orders[1], False)
            print("  the other arrangement's r(RE) %.9g" % other["RE"])
        if len(orders) == 1:
            continue
