#!/usr/bin/python3
"""Expected permutation lists for tests/numeric/random_test.cpp.

Independent of the C++ code and of GSL's own draw routine: the raw MT19937
stream comes from numpy (legacy seeding = the seeding GSL uses for a nonzero
seed; seed 0 is run by GSL as 4357), gsl_rng_uniform_int is re-implemented as
reject-and-divide, and every list routine is written again from its textual
description in the most literal way (work arrays, masks, tables).
tests/reference/numeric_gsl_fixtures.c checks the raw stream against libgsl.

Run: /usr/bin/python3 tests/reference/numeric_random.py
"""
import itertools
import math

import numpy as np
from scipy import stats


class Gen:
    def __init__(self, seed):
        self.bg = np.random.MT19937()
        self.bg._legacy_seeding(4357 if seed == 0 else seed)
        self.draws = 0

    def raw(self):
        return int(self.bg.random_raw())

    def uniform_int(self, n):
        # GSL: scale = range / n with range = max - min = 2^32 - 1; reject k >= n.
        scale = 0xFFFFFFFF // n
        while True:
            k = self.raw() // scale
            if k < n:
                self.draws += 1
                return k


def rnd_list(g, n):
    lst = list(range(1, n + 1))
    for i in range(n - 1):
        j = i + g.uniform_int(n - i)
        lst[i], lst[j] = lst[j], lst[i]
    return lst


def rnd_list_specified(g, lst):
    lst = list(lst)
    n = len(lst)
    for i in range(n - 1):
        j = i + g.uniform_int(n - i)
        lst[i], lst[j] = lst[j], lst[i]
    return lst


def rnd_list_select(g, lst, mask):
    lst = list(lst)
    s = [p + 1 for p in range(len(lst)) if mask[p]]
    q = rnd_list(g, len(s))
    for t in range(len(s)):
        lst[s[t] - 1] = s[q[t] - 1]
    return lst


def count_groups(labels):
    return sorted(set(labels))


def nested_literal(g, labels, option):
    """Integer-option form, step by step: masks per group, balance, blocks."""
    n = len(labels)
    lst = list(range(1, n + 1))
    groups = count_groups(labels)
    sizes = []
    for lab in groups:
        mask = [x == lab for x in labels]
        sizes.append(sum(mask))
        if option in (1, 3):
            lst = rnd_list_select(g, lst, mask)
    if any(sizes[i] != sizes[i + 1] for i in range(len(sizes) - 1)):
        return lst, option not in (2, 3)
    if option in (2, 3):
        rec = []
        for lab in groups:
            pos = [i for i in range(n) if labels[i] == lab]
            rec.append(([lst[p] for p in pos], pos))
        q = rnd_list(g, len(groups))
        new = list(lst)
        for gi, (entries, pos) in enumerate(rec):
            src = rec[q[gi] - 1][0]
            for c, p in enumerate(pos):
                new[p] = src[c]
        lst = new
    return lst, True


def two_labels_literal(g, within, glab, between, blab):
    n = len(glab)
    lst = list(range(1, n + 1))
    if within:
        for lab in count_groups(glab):
            lst = rnd_list_select(g, lst, [x == lab for x in glab])
    if between:
        blocks = count_groups(blab)
        sizes = [blab.count(b) for b in blocks]
        if any(sizes[i] != sizes[i + 1] for i in range(len(sizes) - 1)):
            return lst, False
        rec = [[(lst[i], i) for i in range(n) if blab[i] == b] for b in blocks]
        q = rnd_list(g, len(blocks))
        new = list(lst)
        for bi in range(len(blocks)):
            for c, (_, p) in enumerate(rec[bi]):
                new[p] = rec[q[bi] - 1][c][0]
        lst = new
    return lst, True


def bundle_literal(g, glab, blab):
    """Bundle step with a work list w over the blocks, as described."""
    n = len(glab)
    lst = list(range(1, n + 1))
    blocks = count_groups(blab)
    B = len(blocks)
    w = list(range(1, n + 1))
    for a in count_groups(glab):
        sel = [any(glab[i] == a and blab[i] == b for i in range(n)) for b in blocks]
        rec = [[(lst[i], i) for i in range(n) if blab[i] == b and glab[i] == a] for b in blocks]
        wb = rnd_list_select(g, w[:B], sel)
        w[:B] = wb
        new = list(lst)
        for bi in range(B):
            if sel[bi]:
                src = rec[w[bi] - 1]
                for c, (_, p) in enumerate(rec[bi]):
                    new[p] = src[c][0]
        lst = new
    return lst


def mantel_literal(g, m):
    npairs = m * (m - 1) // 2
    lst = list(range(1, npairs + 1))
    A = [[0] * m for _ in range(m)]
    t = 0
    for i in range(m):
        for j in range(i + 1, m):
            A[i][j] = A[j][i] = lst[t]
            t += 1
    p = rnd_list(g, m)
    out = []
    for i in range(m):
        for j in range(i + 1, m):
            out.append(A[p[i] - 1][p[j] - 1])
    return out


def hierarchical_literal(g, n, levelopt, ngroups, membership, lst):
    lst = list(lst)
    nl = len(levelopt)
    ids = [list(range(1, ngroups[L] + 1)) for L in range(nl)]
    for p in range(nl - 1):
        for L in range(nl - 2 - p, -1, -1):
            opt = levelopt[L + 1]
            if opt == 1:
                for gid in ids[L]:
                    s = [i + 1 for i in range(n) if membership[L][i] == gid]
                    q = rnd_list(g, len(s))
                    for t in range(len(s)):
                        lst[s[t] - 1] = s[q[t] - 1]
            elif opt == 0 and L == 0:
                for _ in ids[L]:
                    q = rnd_list(g, n)
                    for t in range(n):
                        lst[t] = q[t]
    return lst


def show(name, value):
    print(f"{name}: {value}")


def main():
    g = Gen(1)
    show("raw seed 1", [g.raw() for _ in range(4)])
    g = Gen(1)
    show("RndList(5) seed 1, twice", [rnd_list(g, 5), rnd_list(g, 5)])
    for s in (42, 0, 4357):
        show(f"RndList(5) seed {s}", rnd_list(Gen(s), 5))
    show("RndList(10) seed 7", rnd_list(Gen(7), 10))
    g = Gen(1)
    a = rnd_list_specified(g, [1, 2, 3, 4, 5])
    show("RndListSpecified 1..5 seed 1, twice", [a, rnd_list_specified(g, a)])
    show("RndListSpecified (5,5,7) seed 1", rnd_list_specified(Gen(1), [5, 5, 7]))
    show("Nested(1 1 2 2 2, opt 1) seed 1", nested_literal(Gen(1), [1, 1, 2, 2, 2], 1))
    show("Nested(2 1 2 1 2, opt 1) seed 1", nested_literal(Gen(1), [2, 1, 2, 1, 2], 1))
    # First seed whose block draw over two blocks is q = (2, 1).
    for s in itertools.count(1):
        if rnd_list(Gen(s), 2) == [2, 1]:
            show("first seed with RndList(2) = 2 1", s)
            show(f"Nested(1 1 2 2, opt 2) seed {s}", nested_literal(Gen(s), [1, 1, 2, 2], 2))
            break
    lab = [3, 1, 2, 3, 1, 2, 1, 3, 2]
    show("Nested(3 1 2 3 1 2 1 3 2, opt 3) seed 11", nested_literal(Gen(11), lab, 3))
    show("Nested(3 1 2 3 1 2 1 3 2, opt 2) seed 14", nested_literal(Gen(14), lab, 2))
    g = Gen(5)
    show("Nested(2 2 1 1 1 2 2, opt 3) seed 5 (unbalanced)", nested_literal(g, [2, 2, 1, 1, 1, 2, 2], 3))
    show("  draws", g.draws)
    show("RndListSelect seed 3 on 9 9 9 9 9 9, mask 0 1 1 0 1 1",
         rnd_list_select(Gen(3), [9] * 6, [0, 1, 1, 0, 1, 1]))
    gl = [1, 1, 1, 1, 2, 2, 2, 2]
    bl = [10, 10, 20, 20, 30, 30, 40, 40]
    show("two labels within+between seed 9", two_labels_literal(Gen(9), True, gl, True, bl))
    gl6 = [1, 1, 1, 1, 1, 1, 2, 2, 2, 2]
    bl6 = [5, 5, 6, 6, 7, 7, 8, 8, 9, 9]
    g = Gen(13)
    show("bundle seed 13", bundle_literal(g, gl6, bl6))
    show("  draws", g.draws)
    show("Mantel m=4 seed 2", mantel_literal(Gen(2), 4))
    show("Mantel m=5 seed 8", mantel_literal(Gen(8), 5))
    memb = [[1, 1, 1, 2, 2, 2], [1, 1, 2, 2, 3, 3]]
    show("hierarchical levelopt (0,1) seed 4 on 0s",
         hierarchical_literal(Gen(4), 6, [0, 1], [2, 3], memb, [0] * 6))
    show("hierarchical levelopt (1,0) seed 4 on 0s",
         hierarchical_literal(Gen(4), 6, [1, 0], [2, 3], memb, [0] * 6))
    memb3 = [[1, 1, 1, 1, 2, 2, 2, 2], [1, 1, 2, 2, 3, 3, 4, 4], [1, 2, 3, 4, 5, 6, 7, 8]]
    show("hierarchical levelopt (1,1,1) seed 6 on 0s",
         hierarchical_literal(Gen(6), 8, [1, 1, 1], [2, 4, 8], memb3, [0] * 8))
    g = Gen(21)
    show("bootstrap n=6 seed 21", [1 + g.uniform_int(6) for _ in range(6)])
    g = Gen(21)
    show("RndIntegers(-3, 3) x5 seed 21", [-3 + g.uniform_int(7) for _ in range(5)])
    # Chi-square critical values at 0.001 for the uniformity tests.
    show("chi2 0.999 df=23", stats.chi2.ppf(0.999, 23))
    show("chi2 0.999 df=5", stats.chi2.ppf(0.999, 5))
    # The biased position-wise loop for n = 3 (partner from the whole list):
    counts = {}
    for draws in itertools.product(range(3), repeat=3):
        lst = [1, 2, 3]
        for i, j in enumerate(draws):
            lst[i], lst[j] = lst[j], lst[i]
        counts[tuple(lst)] = counts.get(tuple(lst), 0) + 1
    show("biased loop n=3, arrangements out of 27", sorted(counts.values()))
    show("C(25,12), C(66,33), C(67,33)", [math.comb(25, 12), math.comb(66, 33), math.comb(67, 33)])
    show("int64 max", 2**63 - 1)


if __name__ == "__main__":
    main()
