"""r(TE) where one community holds only an OTU typed by a nominal trait alone.

Seven OTUs with q1 (quantitative), n (nominal) and q2 (quantitative); OTU 7
has a value of n alone, and community c7 holds OTU 7 alone. T (the
community means of q1 and q2; a nominal trait never enters T) has no value
at c7 whether n is selected or not, so r(TE) is its value on the data
without c7: E (three variables in different units) centred and scaled to
unit length over c1..c6, T the means over the OTUs with a value (W taken as
shares of each community's total), each column divided by its uncentred
length; DT and DE Euclidean. Mantel: Pearson's r over the 15 pairs; RV: the
RV coefficient of the centred T and E. The last lines give the same
statistics with E standardised over all seven communities, for comparison.

Run from the repository root:
  /usr/bin/python3 tests/reference/nominal_trait_alone_community.py > tests/reference/nominal_trait_alone_community.out
"""
import numpy as np

NA = np.nan
Q1 = np.array([2.0, 5.0, 3.5, 8.0, NA, 6.5, NA])
Q2 = np.array([30.0, 12.0, NA, 25.0, 40.0, 18.0, NA])
# OTUs (rows) by communities c1..c7 (columns), as in the raw W file.
W = np.array([
    [10, 0, 5, 0, 20, 3, 0],
    [0, 8, 0, 12, 0, 6, 0],
    [4, 0, 9, 0, 0, 2, 0],
    [0, 5, 0, 7, 3, 0, 0],
    [6, 0, 2, 0, 8, 0, 0],
    [0, 3, 4, 6, 0, 5, 0],
    [0, 2, 0, 0, 0, 0, 5.0],
]).T
# Communities (rows): depth (cm), grazing (LU/ha), pH.
E = np.array([
    [35, 0.8, 6.1],
    [20, 1.5, 5.4],
    [50, 0.2, 6.8],
    [15, 2.4, 5.0],
    [42, 1.1, 7.2],
    [28, 0.5, 5.9],
    [90, 3.0, 4.2],
])


def community_means(rows):
    T = np.empty((len(rows), 2))
    for c, values in enumerate((Q1, Q2)):
        for a, i in enumerate(rows):
            k = (W[i] > 0) & ~np.isnan(values)
            T[a, c] = np.sum(W[i, k] * values[k]) / np.sum(W[i, k])
    return T / np.sqrt(np.sum(T ** 2, axis=0))


def standardised(M):
    Z = M - M.mean(axis=0)
    return Z / np.sqrt(np.sum(Z ** 2, axis=0))


def pairs(M):
    n = M.shape[0]
    return np.array([np.linalg.norm(M[a] - M[b]) for a in range(n) for b in range(a + 1, n)])


def mantel(A, B):
    return np.corrcoef(pairs(A), pairs(B))[0, 1]


def rv(A, B):
    A, B = A - A.mean(axis=0), B - B.mean(axis=0)
    return np.sum((A.T @ B) ** 2) / np.sqrt(np.sum((A.T @ A) ** 2) * np.sum((B.T @ B) ** 2))


with_t = list(range(6))  # c1..c6; c7 has no value of T
T = community_means(with_t)
E6 = standardised(E[with_t])
E7 = standardised(E)[with_t]
print("E over c1..c6 (the reference)")
print(f"  mantel_rTE {mantel(T, E6):.10f}")
print(f"  rv_rTE {rv(T, E6):.10f}")
print("E over c1..c7")
print(f"  mantel_rTE {mantel(T, E7):.10f}")
print(f"  rv_rTE {rv(T, E7):.10f}")
