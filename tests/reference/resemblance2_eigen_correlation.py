# Reference for tests/numeric/eigen_correlation_test.cpp: the Pearson
# correlation of the leading eigenvalues of two symmetric matrices, k = the
# smaller count of eigenvalues above 1e-5 percent of the positive sum.
# Run: /usr/bin/python3 resemblance2_eigen_correlation.py
import numpy as np

A = np.array([[4, 1, 0.5, 0], [1, 3, 0.2, 0.1], [0.5, 0.2, 2, 0.3], [0, 0.1, 0.3, 1]])
v = np.array([1.0, 2.0, 0.5, -1.0])
B = np.diag([5.0, 3.0, 1.0, 0.0]) + 0.1 * np.outer(v, v)
def spectrum(m):
    return np.sort(np.linalg.eigvalsh(m))[::-1]
def rank(d):
    s = d[d > 0].sum()
    return int(np.sum(100 * d / s > 1e-5))
da, db = spectrum(A), spectrum(B)
k = min(rank(da), rank(db))
print("eigen A", da, "eigen B", db, "k", k)
print("r = %.10f" % np.corrcoef(da[:k], db[:k])[0, 1])
# A diagonal C with one zero eigenvalue: only the three leading ones count.
C = np.diag([3.0, 1.0, 2.0, 0.0])
dc = spectrum(C)
k = min(rank(da), rank(dc))
print("eigen C", dc, "k", k, "r = %.10f" % np.corrcoef(da[:k], dc[:k])[0, 1])
