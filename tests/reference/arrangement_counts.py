#!/usr/bin/python3
"""Reference values for the counts of arrangements (tests/base/combinatorics_test.cpp
and tests/functional/missing_pattern_groups_test.cpp).

PermutationsWithinGroups: the distinct orderings of labelled objects that stay
in their group, counted by enumerating every permutation of the objects and
keeping those that leave each object in its group (small cases), and by the
product of factorials (large ones).

DistinctDraws: the distinct sequences of `length` draws without replacement
from a multiset, counted by enumerating every ordered draw of `length` of the
copies and keeping the distinct sequences of item names (small cases), and by
length! [x^length] prod_i sum_{j <= m_i} x^j / j! in exact fractions (all).
"""
from fractions import Fraction
from itertools import permutations
from math import factorial, prod


def within_groups_enumerated(sizes):
    labels = [g for g, n in enumerate(sizes) for _ in range(n)]
    n = len(labels)
    return sum(1 for p in permutations(range(n)) if all(labels[p[i]] == labels[i] for i in range(n)))


def draws_enumerated(length, copies):
    pool = [i for i, m in enumerate(copies) for _ in range(m)]
    return len(set(permutations(pool, length)))


def draws_series(length, copies):
    poly = [Fraction(1)] + [Fraction(0)] * length
    for m in copies:
        term = [Fraction(1, factorial(j)) if j <= m else Fraction(0) for j in range(length + 1)]
        poly = [sum(poly[a] * term[s - a] for a in range(s + 1)) for s in range(length + 1)]
    value = poly[length] * factorial(length)
    assert value.denominator == 1
    return value.numerator


print("PermutationsWithinGroups")
for sizes in [[], [1, 1, 1], [2, 1, 1], [3, 3], [4, 3, 2], [0, 2]]:
    print(sizes, within_groups_enumerated(sizes), prod(factorial(n) for n in sizes))
for sizes in [[20], [12, 13], [21, 21]]:
    print(sizes, prod(factorial(n) for n in sizes), "(product of factorials only)")

print("DistinctDraws")
for length, copies in [(0, []), (1, []), (2, [1]), (2, [3]), (2, [1, 1]), (3, [1, 1, 1]), (2, [2, 1]),
                       (3, [2, 1]), (2, [2, 2]), (3, [2, 2, 1]), (4, [3, 1, 2]), (5, [2, 2, 2, 2]),
                       (3, [0, 2, 1]), (1, [5])]:
    e = draws_enumerated(length, copies)
    s = draws_series(length, copies)
    assert e == s
    print(length, copies, e)
for length, copies in [(30, [30, 30]), (60, [60, 60, 60]), (20, [1] * 20), (40, [2] * 25)]:
    print(length, copies if len(copies) < 6 else f"[{copies[0]}] * {len(copies)}", draws_series(length, copies),
          "(series only)")

print("Occurrence-weighted lists (tests/functional/missing_pattern_groups_test.cpp)")


def occurrence_lists(W, labels):
    """The distinct lists the draw gives, found by drawing every way: with
    labels of two groups or more, each group's occurrences in every order,
    its OTUs with an occurrence taking them in turn (the others keep their
    number); otherwise every order of all occurrences, OTU k taking the k-th."""
    n = len(W[0])
    occ = [(i, k) for i in range(len(W)) for k in range(n) if W[i][k] > 0]
    if labels is None or len(set(labels)) < 2:
        return len({tuple(k + 1 for _, k in p[:n]) for p in permutations(occ)}) if len(occ) >= n else 0
    per_group = []
    for g in sorted(set(labels)):
        pool = [k for _, k in occ if labels[k] == g]
        takers = [k for k in range(n) if labels[k] == g and any(W[i][k] > 0 for i in range(len(W)))]
        per_group.append(len({tuple(p[:len(takers)]) for p in permutations(pool)}))
    return prod(per_group)


W5 = [[2, 1, 0, 1, 0], [1, 0, 3, 0, 0], [1, 0, 1, 1, 0]]
for labels in [[0, 0, 1, 1, 0], None, [0, 1, 2, 3, 4], [0, 1, 2, 2, 4]]:
    print(W5, labels, occurrence_lists(W5, labels))
W3 = [[1, 0, 0], [2, 0, 0], [1, 0, 0]]
print(W3, None, occurrence_lists(W3, None))
