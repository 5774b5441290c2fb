#!/usr/bin/python3
"""Replay of the joint permutation test (Mantel measure) in numpy.

Independent of the C++ code: the generator is numpy's MT19937 after
_legacy_seeding (GSL's seeding of MT19937; seed 0 runs as 4357),
gsl_rng_uniform_int(r, n) is raw // (0xffffffff // n) with results >= n
rejected, the OTU lists are drawn as the test draws them (the plain list
reshuffled in place by forward Fisher-Yates, never reset; the nested list reset
to 1..n and shuffled within each group, groups in ascending label order; with
more than one pattern of missing trait values the groups are those of the same
nesting label and pattern, ordered by the label, then the pattern's first OTU;
with the permutations across the patterns, the nesting groups alone, or the
plain list without them, as if no value were missing), and
every statistic is recomputed from its definition on the reference data set
(functional2_fixture.txt). T holds the community-weighted means over the OTUs
with a value (community_means).

Without arguments it prints the observed statistics, counters and
probabilities of the runs below, which tests/functional/ compares with the
test's record. With the path of a random-data file written by the test for
run "plain" (see JointReplay in tests/functional/joint_permutation_test.cpp),
it also checks that file: every "Order of original OTUs" line against the
replayed list, and every random statistic and counter of the iteration lines.

Run: /usr/bin/python3 tests/reference/functional2_replay.py [RDa file]
"""
import os
import re
import sys

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))


def read_fixture():
    blocks = {}
    with open(os.path.join(HERE, "functional2_fixture.txt")) as f:
        lines = [l for l in f.read().splitlines() if l and not l.startswith("#")]
    i = 0
    while i < len(lines):
        name, r, c = lines[i].split()
        r, c = int(r), int(c)
        blocks[name] = np.array([[float(v) for v in lines[i + 1 + k].split()] for k in range(r)])
        i += r + 1
    return blocks


class Gen:
    def __init__(self, seed):
        self.bg = np.random.MT19937()
        self.bg._legacy_seeding(4357 if seed == 0 else seed)

    def uniform_int(self, n):
        scale = 0xFFFFFFFF // n
        while True:
            k = int(self.bg.random_raw()) // scale
            if k < n:
                return k


def shuffle(g, lst):
    for i in range(len(lst) - 1):
        j = i + g.uniform_int(len(lst) - i)
        lst[i], lst[j] = lst[j], lst[i]


def nested(g, labels):
    n = len(labels)
    lst = list(range(1, n + 1))
    for lab in sorted(set(labels)):
        s = [p + 1 for p in range(n) if labels[p] == lab]
        q = list(range(1, len(s) + 1))
        shuffle(g, q)
        for t in range(len(s)):
            lst[s[t] - 1] = s[q[t] - 1]
    return lst


def upper(m):
    i, j = np.triu_indices(m.shape[0], 1)
    return m[i, j]


def euclid_mv(x):
    n = x.shape[0]
    d = np.zeros((n, n))
    for a in range(n):
        for b in range(a + 1, n):
            ok = (x[a] != -999) & (x[b] != -999)
            d[a, b] = np.sqrt(np.sum((x[a, ok] - x[b, ok]) ** 2))
    return d


def mantel(a, b):
    u, v = upper(a), upper(b)
    ok = (u != -999) & (v != -999)
    u, v = u[ok] - u[ok].mean(), v[ok] - v[ok].mean()
    suu, svv = np.sum(u * u), np.sum(v * v)
    return 0.0 if suu == 0 or svv == 0 else np.sum(u * v) / np.sqrt(suu * svv)


def community_means(W, B):
    """T: the means of each trait over the OTUs present in a community (W not
    0) whose value is present, weights W1 = W unit-summed; -999 when there is
    none; columns to unit length over their present cells."""
    W1 = W / W.sum(axis=1, keepdims=True)
    present = B != -999
    T = np.zeros((W.shape[0], B.shape[1]))
    for i in range(W.shape[0]):
        for j in range(B.shape[1]):
            k = (W[i] != 0) & present[:, j]
            T[i, j] = np.sum(W1[i, k] * B[k, j]) / np.sum(W1[i, k]) if k.any() else -999
    for j in range(T.shape[1]):
        ok = T[:, j] != -999
        norm = np.sqrt(np.sum(T[ok, j] ** 2))
        if norm > 0:
            T[ok, j] /= norm
    return T


def partial(rxy, rxz, ryz):
    if abs(rxz - 1) < 1e-9 or abs(ryz - 1) < 1e-9:
        return 0.0
    return (rxy - rxz * ryz) / (np.sqrt(1 - rxz * rxz) * np.sqrt(1 - ryz * ryz))


def ordered(x):
    u = int(np.float32(x).view(np.uint32))
    mag = u & 0x7FFFFFFF
    return -mag if u >> 31 else mag


def reaches(random, observed, absolute):
    if np.isnan(random):
        return True
    if absolute:
        random, observed = abs(random), abs(observed)
    return abs(ordered(random) - ordered(observed)) <= 1 or random > observed


NAMES = ["XE", "TE", "XE.T", "RE", "XE.TR", "TY", "TZ", "XY", "XZ", "XY.T", "XZ.T",
         "BF", "FE", "PE", "PT", "PX", "PX.T", "TE.P", "XE.P", "XE.TP", "PE.T", "PE.X"]
def pattern_firsts(B):
    """Each OTU's pattern of missing values named by its first OTU."""
    first = {}
    return [first.setdefault(tuple(row == -999), k) for k, row in enumerate(B)]


PARTIALS = {"XE.T", "XY.T", "XZ.T", "PX.T", "TE.P", "XE.P", "XE.TP", "PE.T", "PE.X", "XE.TR"}


class Run:
    """One run: measure 1, phylogeny with Sf as dissimilarities (no root),
    Rao from Sb on square-rooted dissimilarities."""

    def __init__(self, fx, missing, chord, seed, n_iter, nesting=None, two_tailed=False, across=False):
        self.B = fx["B_mv" if missing else "B"].astype(np.float32)
        E = fx["E_mv" if missing else "E"]
        self.W, self.U, self.Q = fx["W"], fx["U"], fx["Q"]
        self.Sb = fx["Sb"].astype(np.float32)
        self.Sf = fx["Sf"]
        self.chord = chord
        self.DE, self.DY, self.DZ = euclid_mv(E), euclid_mv(fx["Y"]), euclid_mv(fx["Z"])
        self.W1 = self.W / self.W.sum(axis=1, keepdims=True)
        self.seed, self.n_iter, self.nesting, self.two_tailed = seed, n_iter, nesting, two_tailed
        self.across = across

    def resemblance(self, m):
        if self.chord:
            norms = np.sqrt(np.sum(m * m, axis=1, keepdims=True))
            norms[norms == 0] = 1
            m = m / norms
        return euclid_mv(m)

    def traits(self, order):
        return community_means(self.W, self.B[order].astype(np.float64))

    def rao(self, order, observed):
        n = self.W.shape[1]
        S = self.Sb[np.ix_(order, order)]
        # 1 - s in single precision, in the observed pass and every random one
        d = np.sqrt((np.float32(1) - S).astype(np.float64))
        Sf = self.Sf[np.ix_(order, order)]
        p = self.W / self.W.sum(axis=1, keepdims=True)
        R = np.array([p[i] @ d @ p[i] for i in range(p.shape[0])])
        Rf = np.array([p[i] @ Sf @ p[i] for i in range(p.shape[0])])
        return 1 / (1 - R), 1 / (1 - Rf), Sf

    def statistics(self, order, observed):
        v = {}
        T = self.traits(order)
        DT = euclid_mv(T)
        v["TE"], v["TY"], v["TZ"] = mantel(self.DE, DT), mantel(self.DY, DT), mantel(self.DZ, DT)
        X = self.W @ self.U[order]
        P = self.W @ self.Q[order]
        DX, DP = self.resemblance(X), self.resemblance(P)
        v["XE"], v["XT"] = mantel(self.DE, DX), mantel(DX, DT)
        v["XY"], v["XZ"] = mantel(DX, self.DY), mantel(DX, self.DZ)
        v["XY.T"] = partial(v["XY"], v["XT"], v["TY"])
        v["XZ.T"] = partial(v["XZ"], v["XT"], v["TZ"])
        v["XE.T"] = partial(v["XE"], v["XT"], v["TE"])
        v["PE"], v["PT"], v["PX"] = mantel(self.DE, DP), mantel(DP, DT), mantel(DP, DX)
        v["PX.T"] = partial(v["PX"], v["XT"], v["PT"])
        v["PE.X"] = partial(v["PE"], v["PX"], v["XE"])
        v["PE.T"] = partial(v["PE"], v["PT"], v["TE"])
        v["XE.P"] = partial(v["XE"], v["PX"], v["PE"])
        v["TE.P"] = partial(v["TE"], v["PT"], v["PE"])
        v["XT.P"] = partial(v["XT"], v["PX"], v["PT"])
        v["XE.TP"] = partial(v["XE.P"], v["XT.P"], v["TE.P"])
        R, Rf, Sf = self.rao(order, observed)
        DR, DRf = np.abs(R[:, None] - R[None, :]), np.abs(Rf[:, None] - Rf[None, :])
        v["RE"], v["XR"], v["TR"] = mantel(self.DE, DR), mantel(DX, DR), mantel(DT, DR)
        v["FE"] = mantel(self.DE, DRf)
        v["XE.R"] = partial(v["XE"], v["XR"], v["RE"])
        v["TE.R"] = partial(v["TE"], v["TR"], v["RE"])
        v["XT.R"] = partial(v["XT"], v["XR"], v["TR"])
        v["XE.TR"] = partial(v["XE.R"], v["XT.R"], v["TE.R"])
        v["BF"] = -mantel(self.Sb.astype(np.float64), Sf)
        return v

    def run(self):
        n = self.W.shape[1]
        observed = self.statistics(list(range(n)), True)
        counter = {s: 1.0 for s in NAMES}
        g = Gen(self.seed)
        lst = list(range(1, n + 1))
        self.iterations = []
        first = [0] * n if self.across else pattern_firsts(self.B)
        labels = None
        if self.nesting is not None or len(set(first)) > 1:
            labels = [((self.nesting[k] if self.nesting else 0), first[k]) for k in range(n)]
        for k in range(1, self.n_iter):
            if labels is None:
                shuffle(g, lst)
            else:
                lst = nested(g, labels)
            v = self.statistics([a - 1 for a in lst], False)
            for s in NAMES:
                if reaches(v[s], observed[s], s in PARTIALS or self.two_tailed):
                    counter[s] += 1
            self.iterations.append((list(lst), v, dict(counter)))
        self.observed, self.counter = observed, counter
        return {s: counter[s] / self.n_iter for s in NAMES}


RUNS = {
    "plain": dict(missing=False, chord=False, seed=12345, n_iter=25),
    "nested_chord_missing": dict(missing=True, chord=True, seed=99, n_iter=30,
                                 nesting=[1, 1, 2, 2, 1, 2, 1, 2], two_tailed=True),
    # Every OTU pair of B_mv shares its second trait. Within the patterns
    # OTUs 3 and 7, alone in theirs, stay in place; across them every OTU
    # moves, by the plain list (no nesting) or within the nesting groups.
    "chord_missing": dict(missing=True, chord=True, seed=99, n_iter=30, two_tailed=True),
    "chord_missing_across": dict(missing=True, chord=True, seed=99, n_iter=30, two_tailed=True, across=True),
    "nested_chord_missing_across": dict(missing=True, chord=True, seed=99, n_iter=30,
                                        nesting=[1, 1, 2, 2, 1, 2, 1, 2], two_tailed=True, across=True),
}


def numbers(text):
    return [float(x) if x != "NA" else float("nan") for x in text]


def close(a, b):  # a: "%g" text read back (6 significant digits)
    return abs(a - b) <= 5e-6 * max(1.0, abs(b))


def check_trace(path, run):
    text = open(path).read()
    orders = re.findall(r"Order of original OTUs in permuted [^:]*:\t([^\n]*)\n", text)
    lists = [[int(x) for x in o.split("\t") if x] for o in orders]
    n_blocks = 3  # traits, belonging to types, similarities (the taxa block repeats the types' line)
    failures = 0
    for k, (lst, v, counter) in enumerate(run.iterations, start=1):
        for b in range(n_blocks + 2):
            got = lists[(k - 1) * 5 + b]
            if got != lst:
                print(f"iteration {k}: arrangement {got} != {lst}")
                failures += 1
        te = re.search(rf"\nIteration {k}\tRandom ro\(TE\) =\t(\S+)\tCummulative frequency for ro\(TE\)=(\S+)\n", text)
        xe = re.search(rf"\nIteration {k}\tRandom ro\(XT\) =\t(\S+)\tRandom ro\(XE\) =\t(\S+)\tRandom ro\(XE.T\) =\t(\S+)"
                       rf"\tCummulative frequency for ro\(XE\)=(\S+)\tCummulative frequency for ro\(XE.T\)=(\S+)\n", text)
        pe = re.search(rf"\nIteration {k}\tRandom values and cummulative frequencies for the following:\n ro\(PE\) =\t(\S+)\t(\S+)\n"
                       + "".join(rf"Random ro\({s}\) =\t(\S+)\t(\S+)\n" for s in
                                 ["PT", "PX", "PX.T", "TE.P", "XE.P", "XE.TP", "PE.T", "PE.X"]), text)
        re_ = re.search(rf"\nIteration {k}\tRandom ro\(RE\) =\t(\S+)\tRandom ro\(XR\) =\t(\S+)\tRandom ro\(TR\) =\t(\S+)"
                        rf"\tRandom ro\(XE.R\) =\t(\S+)\tRandom ro\(TE.R\) =\t(\S+)\tRandom ro\(XT.R\) =\t(\S+)"
                        rf"\tRandom ro\(XE.TR\) =\t(\S+)\tCummulative frequency for ro\(RE\)=(\S+)"
                        rf"\tCummulative frequency for ro\(XE.TR\)=(\S+)\n", text)
        fe = re.search(rf"\nIteration {k}\tRandom ro\(FE\) =\t(\S+)\tCummulative frequency for ro\(FE\)=(\S+)\n", text)
        expected = [
            (te, [v["TE"], counter["TE"]]),
            (xe, [v["XT"], v["XE"], v["XE.T"], counter["XE"], counter["XE.T"]]),
            (pe, sum(([v[s], counter[s]] for s in
                      ["PE", "PT", "PX", "PX.T", "TE.P", "XE.P", "XE.TP", "PE.T", "PE.X"]), [])),
            (re_, [v["RE"], v["XR"], v["TR"], v["XE.R"], v["TE.R"], v["XT.R"], v["XE.TR"], counter["RE"],
                   counter["XE.TR"]]),
            (fe, [v["FE"], counter["FE"]]),
        ]
        for match, values in expected:
            if not match:
                print(f"iteration {k}: a statistics line is missing")
                failures += 1
                continue
            for got, want in zip(numbers(match.groups()), values):
                if not close(got, want):
                    print(f"iteration {k}: {got} != {want}")
                    failures += 1
    print(f"checked {len(run.iterations)} iterations of {path}: {failures} failures")
    return failures == 0


def main():
    fx = read_fixture()
    runs = {}
    for name, options in RUNS.items():
        run = Run(fx, **options)
        prob = run.run()
        runs[name] = run
        print(name)
        for s in NAMES:
            print(f"  {s:6s} {run.observed[s]: .10g}  counter {run.counter[s]:g}  P {prob[s]:.10g}")
    if len(sys.argv) > 1:
        sys.exit(0 if check_trace(sys.argv[1], runs["plain"]) else 1)


if __name__ == "__main__":
    main()
