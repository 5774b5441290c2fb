"""Exact laws of the random composition on two tiny tables, for
tests/groups/null_models_test.cpp (RandomCompositionLaws).

Rows are OTUs, columns communities; a table is written row by row as 0/1
strings joined by '/'. For each table the script lists every 0/1 table with
the same row and column sums and its probability under
- the placement law: records OTU by OTU (OTUs by decreasing number of
  presences, ties in row order), each record placed in a community drawn
  uniformly among those with room left that lack its OTU; a record that no
  community can take ends the attempt, and the law is that of an attempt
  that succeeds (restarts with fresh draws);
- the uniform law over the tables.
It also gives the exact law of the curveball chain after 20 x 4 trades from
the observed table (total variation to the uniform law, which the test may
then take as the intended law), and the 99 % quantile of chi-square with
(number of tables - 1) degrees of freedom.

Run: /usr/bin/python3 groups_random_composition_laws.py > groups_random_composition_laws.out
"""
import itertools
from fractions import Fraction

import numpy as np
from scipy.stats import chi2

TABLES = {
    "rows 3 3 2 2, columns 4 2 2 2": ["1110", "1101", "1010", "1001"],
    "rows 3 2 2 1, columns 3 2 2 1": ["1110", "1001", "0110", "1000"],
}
TRADES_PER_COMMUNITY = 20


def key(sets, m):
    return "/".join("".join("1" if j in s else "0" for j in range(m)) for s in sets)


def all_tables(r, c):
    m = len(c)
    out = []

    def rec(i, rem, acc):
        if i == len(r):
            if all(x == 0 for x in rem):
                out.append(tuple(acc))
            return
        for S in itertools.combinations(range(m), r[i]):
            if all(rem[j] > 0 for j in S):
                rem2 = list(rem)
                for j in S:
                    rem2[j] -= 1
                rec(i + 1, rem2, acc + [frozenset(S)])

    rec(0, list(c), [])
    return out


def placement_law(r, c):
    order = sorted(range(len(r)), key=lambda o: -r[o])  # stable: ties in row order
    recs = [o for o in order for _ in range(r[o])]
    law = {}
    failed = Fraction(0)

    def go(k, rem, held, p):
        nonlocal failed
        if k == len(recs):
            t = tuple(frozenset(h) for h in held)
            law[t] = law.get(t, 0) + p
            return
        o = recs[k]
        ok = [j for j in range(len(c)) if rem[j] > 0 and j not in held[o]]
        if not ok:
            failed += p
            return
        for j in ok:
            rem2 = list(rem)
            rem2[j] -= 1
            h2 = [set(x) for x in held]
            h2[o].add(j)
            go(k + 1, rem2, h2, p / len(ok))

    go(0, list(c), [set() for _ in r], Fraction(1))
    total = sum(law.values())
    return {t: v / total for t, v in law.items()}, failed


def curveball_law(tables, start, m, trades):
    index = {t: i for i, t in enumerate(tables)}
    n = len(tables)
    P = np.zeros((n, n))
    pairs = [(a, b) for a in range(m) for b in range(m) if a != b]
    for t in tables:
        i = index[t]
        for a, b in pairs:
            in_a = {o for o, s in enumerate(t) if a in s}
            in_b = {o for o, s in enumerate(t) if b in s}
            only_a, only_b = sorted(in_a - in_b), sorted(in_b - in_a)
            pool = only_a + only_b
            choices = list(itertools.combinations(pool, len(only_a)))
            for give_a in choices:
                new = [set(s) for s in t]
                for o in pool:
                    new[o].discard(a)
                    new[o].discard(b)
                    new[o].add(a if o in give_a else b)
                P[i, index[tuple(frozenset(s) for s in new)]] += 1.0 / (len(pairs) * len(choices))
    v = np.zeros(n)
    v[index[start]] = 1.0
    for _ in range(trades):
        v = v @ P
    return v


for name, rows in TABLES.items():
    m = len(rows[0])
    sets = tuple(frozenset(j for j in range(m) if row[j] == "1") for row in rows)
    r = [len(s) for s in sets]
    c = [sum(1 for s in sets if j in s) for j in range(m)]
    tables = sorted(all_tables(r, c), key=lambda t: key(t, m))
    law, failed = placement_law(r, c)
    chain = curveball_law(tables, sets, m, TRADES_PER_COMMUNITY * m)
    n = len(tables)
    print(f"table {name}: observed {key(sets, m)}; {n} tables")
    print(f"  placement attempts that meet a dead end: {failed} = {float(failed):.6f}")
    print(f"  total variation placement law - uniform law: {float(sum(abs(law.get(t, 0) - Fraction(1, n)) for t in tables) / 2):.6f}")
    print(f"  total variation curveball after {TRADES_PER_COMMUNITY * m} trades - uniform: {0.5 * np.abs(chain - 1.0 / n).sum():.3e}")
    print(f"  chi-square 99 % quantile, {n - 1} df: {chi2.ppf(0.99, n - 1):.4f}")
    print("  table, placement law (exact), uniform law")
    for t in tables:
        p = law.get(t, Fraction(0))
        print(f'    {{"{key(t, m)}", {p.numerator}.0 / {p.denominator}}},')
