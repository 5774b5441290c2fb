"""r(XE.T) under RV and Procrustes when a trait of T varies by a tiny part of
its values (tests/functional/joint_permutation_cases_test.cpp, TinyVariation;
K's criterion 9 at the end).

10 communities x 12 OTUs: q4 = 100000 in every OTU but 100001 in OTU 6,
which is present in community 1 only, beside OTU 1 (abundance 1,000,000) and
OTU 4 (400,000); the other communities' abundances are the table times
100,000. T = the community-weighted means of q1, q3 and q4, formed here in
exact rational arithmetic and centred exactly before they become doubles, so
q4's column keeps its variation of about 7e-12 of its values. X = W U (U: 0.6
for the OTU's type, k mod 3, 0.2 for the others), E as given.

The partial: the control columns' principal components on their correlation
matrix (those above 1e-6 percent of the positive eigenvalues, at most
floor((n - 2) / 2)), X and E replaced by their residuals on the scores with
an intercept, then RV or the Procrustes correlation of the residuals (the
definition of tests/reference/partial_matrix_column_mean.py).

Run from the repository root:
  /usr/bin/python3 tests/reference/tiny_trait_variation.py > tests/reference/tiny_trait_variation.out
"""
import contextlib
import io
import os
import runpy
from fractions import Fraction

import numpy as np

WEIGHTS = [
    [0, 0, 2, 2, 0, 0, 0, 1, 0, 4, 0, 2], [1, 7, 0, 0, 3, 0, 0, 0, 0, 0, 3, 0], [4, 0, 2, 4, 9, 0, 6, 8, 0, 0, 0, 2],
    [9, 6, 5, 2, 0, 0, 6, 0, 1, 2, 6, 0], [0, 8, 0, 0, 0, 0, 2, 0, 8, 0, 0, 1], [6, 0, 0, 0, 3, 0, 7, 0, 2, 0, 5, 7],
    [5, 6, 7, 3, 0, 0, 0, 1, 3, 0, 0, 6], [6, 9, 1, 9, 0, 0, 0, 0, 1, 0, 8, 0], [0, 0, 0, 0, 0, 0, 0, 0, 7, 0, 0, 0]]
E = np.array([[3.6, 1.2], [8.5, 9.9], [4.7, 4.8], [0.9, 1.0], [3.4, 2.6],
              [8.3, 1.6], [0.2, 9.5], [5.3, 1.5], [5.4, 0.3], [5.3, 9.8]])
Q1 = [3.5, 1.25, 7, 2.5, 5.75, 4, 6.5, 1.75, 3, 8.25, 2, 5.5]
Q3 = [12, 7, 9.5, 15, 4, 11, 6.5, 13, 8, 10.5, 5, 14]
Q4 = [100001 if k == 5 else 100000 for k in range(12)]
n_otu = 12

W = [[Fraction(10**6) if k == 0 else Fraction(4 * 10**5) if k == 3 else Fraction(1) if k == 5 else Fraction(0)
      for k in range(n_otu)]]
W += [[Fraction(w * 10**5) for w in row] for row in WEIGHTS]
B = [[Fraction(Q1[k]), Fraction(Q3[k]), Fraction(Q4[k])] for k in range(n_otu)]
U = [[Fraction(3, 5) if g == k % 3 else Fraction(1, 5) for g in range(3)] for k in range(n_otu)]


def exact_centred(M):
    """Columns less their mean, exact, then as doubles."""
    rows, cols = len(M), len(M[0])
    out = np.zeros((rows, cols))
    for j in range(cols):
        mean = sum(M[i][j] for i in range(rows)) / rows
        for i in range(rows):
            out[i, j] = float(M[i][j] - mean)
    return out


T = [[sum(w[k] * B[k][j] for k in range(n_otu)) / sum(w) for j in range(3)] for w in W]
X = [[sum(w[k] * U[k][g] for k in range(n_otu)) for g in range(3)] for w in W]
Tc, Xc = exact_centred(T), exact_centred(X)
Ec = E - E.mean(axis=0)


# residuals(M, C, f), rv and procrustes of the reference pipeline.
with contextlib.redirect_stdout(io.StringIO()):
    pipeline = runpy.run_path(os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                           "partial_matrix_column_mean.py"))
residuals, rv, procrustes = pipeline["residuals"], pipeline["rv"], pipeline["procrustes"]


rx, re = residuals(Xc, Tc, 2), residuals(Ec, Tc, 2)
print("q4's column of T, community 1 less community 2: %.6e of %.0f" % (float(T[0][2] - T[1][2]), float(T[1][2])))
print("rv r(XE.T) %.10f" % rv(rx, re))
print("procrustes r(XE.T) %.10f" % procrustes(rx, re))

# K, criterion 9 (tests/traitrank/convergence_divergence_test.cpp,
# TinyVariation): the same W, B and T, each OTU its own crisp type, so X = W
# (trait totals not at unit totals); one ecological variable, E_K.
E_K = np.array([[3.5], [8.5], [4.75], [1.0], [3.5], [8.25], [0.25], [5.25], [5.5], [5.25]])
XK = exact_centred(W)
rx, re = residuals(XK, Tc, 2), residuals(E_K - E_K.mean(axis=0), Tc, 2)
print("K criterion 9 rv r(XE.T) %.10f" % rv(rx, re))
