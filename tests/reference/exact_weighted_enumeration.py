"""Exact P of the joint test with occurrence-weighted lists where the
distinct lists are few (Mantel, the fixtures of exact_enumeration.py). The
draw: within each group of the same missing traits, the group's occurrences
(an OTU present in a community, abundance > 0; the copies of one OTU told
apart) are shuffled uniformly and the group's OTUs with an occurrence, in
ascending order, take the first of them. Every ordered selection of
occurrences is enumerated, so each outcome of the draw is equally likely;
its statistics are recomputed from their definitions and
P = Fraction(outcomes whose statistic reaches the observed one, outcomes).
The lists are not equally likely, so P is not k / A. A counts the distinct
lists, OTUs identical in every row a list reads (B, U, and Sb's row, the
pair's own entries included) counted once.

Run: /usr/bin/python3 tests/reference/exact_weighted_enumeration.py
"""
import itertools
from fractions import Fraction

import numpy as np

import exact_enumeration as ex
import functional2_replay as f2


def strict_classes(B, U, S):
    n = B.shape[0]
    cls = list(range(n))
    for b in range(n):
        for a in range(b):
            if cls[a] == a and np.array_equal(B[a], B[b]) and np.array_equal(U[a], U[b]) and all(
                    S[a, c] == S[b, c] for c in range(n)):
                cls[b] = a
                break
    return cls


def outcomes(B, W):
    """Every ordered selection of occurrences: (list, number of selections
    giving it), list[k] the OTU whose rows OTU k takes."""
    n = B.shape[0]
    occ = [int((W[:, k] > 0).sum()) for k in range(n)]
    per_group = []
    for g in ex.groups_of(B):
        pool = [k for k in g for _ in range(occ[k])]
        takers = [k for k in g if occ[k] > 0]
        per_group.append((takers, list(itertools.permutations(range(len(pool)), len(takers))), pool))
    tally = {}
    for choice in itertools.product(*[sel for _, sel, _ in per_group]):
        order = list(range(n))
        for (takers, _, pool), sel in zip(per_group, choice):
            for k, i in zip(takers, sel):
                order[k] = pool[i]
        key = tuple(order)
        tally[key] = tally.get(key, 0) + 1
    return tally


# Variants: (fixture, U the identity, an OTU without occurrence). "OTUs as
# types": each OTU its own type, so OTUs 2 and 3 differ in U by the strict
# rule although exchanging them would only exchange two columns of X. "OTU 1
# nowhere": OTU 1 (in a group with OTUs 2 and 3) has no occurrence, so it takes
# none and keeps its number (the others of its group take theirs from the
# occurrences as before).
VARIANTS = {
    "identical pair, OTUs as types": ("identical pair", True, None),
    "twelve, OTU 1 nowhere": ("twelve", False, 0),
}


if __name__ == "__main__":
    for name in ["four", "two", "identical pair"] + list(VARIANTS):
        B, S, U, W, E = ex.fixture(VARIANTS[name][0] if name in VARIANTS else name)
        _, types, nowhere = VARIANTS.get(name, (None, False, None))
        if types:
            U = np.eye(B.shape[0])
        if nowhere is not None:
            W = W.copy()
            W[:, nowhere] = 0
        run = ex.Exact(B, S, U, W, E)
        n = B.shape[0]
        observed = run.statistics(list(range(n)), True)
        tally = outcomes(B, W)
        total = sum(tally.values())
        cls = strict_classes(B, U, S)
        distinct = {tuple(cls[o] for o in order) for order in tally}
        hits = {s: 0 for s in ex.COUNTED}
        for order, ways in tally.items():
            v = run.statistics(list(order), False)
            for s in ex.COUNTED:
                hits[s] += ways * f2.reaches(v[s], observed[s], s in f2.PARTIALS)
        # the smallest probability of a distinct list (outcomes pooled by class)
        pooled = {}
        for order, ways in tally.items():
            key = tuple(cls[o] for o in order)
            pooled[key] = pooled.get(key, 0) + ways
        smallest = Fraction(min(pooled.values()), total)
        print(name, "A", len(distinct), "outcomes", total, "smallest P %.9g" % float(smallest))
        print("  P", " ".join("%s %d/%d" % (s, Fraction(hits[s], total).numerator, Fraction(hits[s], total).denominator)
                              for s in ex.COUNTED))
