#!/usr/bin/env python3
"""Sides without spread beyond rounding (tests/resemblance/spread_test.cpp,
tests/functional/joint_permutation_cases_test.cpp RoundingSpreadSide,
tests/traitrank/ecosystem_without_spread_test.cpp).

1. A regular simplex: E row i = a + 0.1 e_i (six variables). In exact
   arithmetic every Euclidean distance between two rows is 0.1 sqrt 2; in
   double (the sum of squared differences over the columns, then the root)
   they differ in their last bits, by less than 1e-12 of their value, for
   the corners a and a + 10 used by the tests.
2. The Beals smoothing with the target (Y = P M, P the rows of W at unit
   totals, M[a][b] the abundance-weighted probability of b given a) of a W
   with every OTU in every community: M is 1 everywhere, so Y is 1 in every
   cell in exact arithmetic; in double its cells differ from 1 by rounding
   alone. Checked on the trait-ranking fixture's W (single-precision
   weights, as the session stores them).
3. The standardised simplex of the trait-ranking test (E kind 2, single
   precision): every standardised column holds one value (5/6) sqrt(6/5)...
   in exact arithmetic the same two values in every column, so again every
   distance is equal.
4. Z and Y at the corners of a simplex (SmoothedSimplex of
   tests/traitrank/ecosystem_without_spread_test.cpp): six communities, each
   holding OTU 1 and an OTU of its own at the same abundance a (1, 2, 3, 5,
   7, 11). Z (cross products, rows of M at unit sums) and Y (weighted by the
   conditioning OTU) with the target: the own OTUs' columns vary, every
   Euclidean distance between two communities is equal in exact arithmetic
   (1/4 sqrt 2 for Z, 1/2 sqrt 2 for Y), and in double the distances differ
   in their last bits only.
5. E of WithDEVaryingOnlyOnAnUncommonPair (same test file): every pair of DE
   is sqrt 0.5 but (c5, c6), the pair FixtureUncommonPairs leaves without a
   trait of T in common (with (c6, c7)), where it is 1.
"""
from fractions import Fraction
import math
import struct

import mpmath

mpmath.mp.dps = 50


def f32(x):
    return struct.unpack("f", struct.pack("f", x))[0]


def simplex(shift):
    a = [1.3, 2.7, 5.1, 11.9, 0.37, 7.7]
    E = [[a[j] + shift + (0.1 if i == j else 0.0) for j in range(6)] for i in range(6)]
    D = [math.sqrt(sum((E[i][k] - E[j][k]) ** 2 for k in range(6))) for i in range(6) for j in range(i + 1, 6)]
    # exact: the decimal corners as rationals
    Ex = [[Fraction(str(a[j])) + Fraction(str(shift)) + (Fraction(1, 10) if i == j else 0) for j in range(6)] for i in range(6)]
    Dx = {sum((Ex[i][k] - Ex[j][k]) ** 2 for k in range(6)) for i in range(6) for j in range(i + 1, 6)}
    assert Dx == {Fraction(2, 100)}, Dx
    spread = (max(D) - min(D)) / max(D)
    print(f"simplex shift {shift}: exact distance {mpmath.sqrt(mpmath.mpf(2)) / 10}; "
          f"double distances {len(set(D))} distinct, relative spread {spread:.3g}")
    assert 0 < spread < 1e-12


def beals(W, num, z):
    """Beals smoothing with the target of W (sites x OTUs) in `num`: Z (M of
    the cross products, each row at unit sum) or Y (M of the conditioning
    OTU's abundance, each row divided by its diagonal)."""
    c, n = len(W), len(W[0])
    X = [[num(v) for v in row] for row in W]
    M = [[sum(X[i][a] * (X[i][b] if z else 1) for i in range(c) if X[i][a] > 0 and X[i][b] > 0) for b in range(n)]
         for a in range(n)]
    M = [[v / (sum(row) if z else row[a]) for v in row] for a, row in enumerate(M)]
    P = [[v / sum(row) for v in row] for row in X]
    return [[sum(P[i][j] * M[j][k] for j in range(n)) for k in range(n)] for i in range(c)]


def distances(rows, root):
    return [root(sum((rows[i][k] - rows[j][k]) ** 2 for k in range(len(rows[0]))))
            for i in range(len(rows)) for j in range(i + 1, len(rows))]


def beals_everywhere():
    # tests/traitrank/ecosystem_without_spread_test.cpp, EveryOtuEverywhere
    w = [[0.37, 1.3, 0.71, 2.9, 0.13, 0.53],
         [1.7, 0.29, 3.1, 0.43, 0.61, 1.9],
         [0.23, 0.47, 0.83, 1.1, 2.3, 0.17],
         [2.7, 0.19, 0.31, 0.59, 1.3, 0.97],
         [0.11, 3.7, 0.41, 0.67, 0.89, 1.4]]
    W = [[f32(v) for v in row] for row in w]
    for exact in (True, False):
        Y = beals(W, Fraction if exact else float, False)
        cells = [v for row in Y for v in row]
        if exact:
            assert set(cells) == {1}
            print("Beals Y, every OTU everywhere, exact: 1 in every cell")
        else:
            spread = (max(cells) - min(cells)) / max(abs(v) for v in cells)
            print(f"Beals Y in double: {len(set(cells))} distinct cells, relative spread {spread:.3g}")
            assert spread < 1e-12


def standardised_simplex():
    a = [1.3, 2.7, 5.1, 11.9, 0.37, 7.7]
    for shift in (0.0, 10.0):
        E = [[Fraction(f32(a[j] + shift + (0.1 if i == j else 0.0))) for j in range(6)] for i in range(6)]
        Z = []
        for j in range(6):
            col = [E[i][j] for i in range(6)]
            mean = sum(col) / 6
            # the standardised column up to its scale: (x - mean) / (high - low)
            Z.append([(x - mean) / (max(col) - min(col)) for x in col])
        assert all(Z[j][i] == (Fraction(5, 6) if i == j else Fraction(-1, 6)) for i in range(6) for j in range(6))
    print("standardised simplex: every column (5/6, -1/6, ...) over its range, exactly")


def smoothed_simplex():
    a = [1, 2, 3, 5, 7, 11]
    W = [[a[i]] + [a[i] if j == i else 0 for j in range(6)] for i in range(6)]
    for z, name, exact_distance in ((True, "Z", Fraction(1, 8)), (False, "Y", Fraction(1, 2))):
        Yx = beals(W, Fraction, z)
        assert all(len({row[k] for row in Yx}) > 1 for k in range(1, 7))
        assert set(distances(Yx, lambda v: v)) == {exact_distance}
        D = distances(beals(W, float, z), math.sqrt)
        spread = (max(D) - min(D)) / max(D)
        print(f"Beals {name} at the corners of a simplex: exact distance sqrt {exact_distance}; "
              f"double distances {len(set(D))} distinct, relative spread {spread:.3g}")
        assert spread < 1e-12


def uncommon_pair_corners():
    axis = [0, 1, 2, 3, 5, 5, 4]
    E = [[(-0.5 if c == 5 else 0.5) if v == axis[c] else 0.0 for v in range(6)] for c in range(7)]
    D = distances(E, math.sqrt)
    pairs = [(i, j) for i in range(7) for j in range(i + 1, 7)]
    assert {d for d, p in zip(D, pairs) if p != (4, 5)} == {math.sqrt(0.5)} and D[pairs.index((4, 5))] == 1
    print("DE of the uncommon pair: sqrt 0.5 on every pair but (c5, c6), 1 there")


simplex(0.0)
simplex(10.0)
beals_everywhere()
standardised_simplex()
smoothed_simplex()
uncommon_pair_corners()
