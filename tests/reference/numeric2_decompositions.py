#!/usr/bin/python3
"""Reference values for tests/numeric/decompositions_test.cpp and eigen_test.cpp.

Eigenvalues in descending order, eigenvectors as rows (numpy eigh gives them
ascending, in columns); SVD with V itself (numpy returns V^T); Cholesky factor
L; inverse and solution. Signs of vectors are arbitrary: the tests compare up
to sign.
"""
import numpy as np

np.set_printoptions(precision=17, floatmode="unique")


def show(name, a):
    a = np.asarray(a)
    if a.ndim == 1:
        print(f"{name} = {{{', '.join(repr(float(x)) for x in a)}}};")
    else:
        rows = ", ".join("{" + ", ".join(repr(float(x)) for x in r) + "}" for r in a)
        print(f"{name} = {{{rows}}};")


# Symmetric 4 x 4 with distinct eigenvalues.
S4 = np.array([[4, 1, -2, 2], [1, 2, 0, 1], [-2, 0, 3, -2], [2, 1, -2, -1]], float)
w, v = np.linalg.eigh(S4)
order = np.argsort(w)[::-1]
show("eigenvalues S4", w[order])
show("eigenvector rows S4", v[:, order].T)

# Symmetric 5 x 5, positive definite (a covariance-like matrix).
S5 = np.array([[6.0, 2.0, 1.0, 0.5, 0.0],
               [2.0, 5.0, 2.0, 1.0, 0.5],
               [1.0, 2.0, 4.0, 1.5, 1.0],
               [0.5, 1.0, 1.5, 3.0, 0.25],
               [0.0, 0.5, 1.0, 0.25, 2.0]])
w, v = np.linalg.eigh(S5)
order = np.argsort(w)[::-1]
show("eigenvalues S5", w[order])
show("eigenvector rows S5", v[:, order].T)

# SVD of a 4 x 3 matrix: V itself, singular values decreasing.
A43 = np.array([[1, 2, 3], [4, 5, 6], [7, 8, 10], [1, 0, 1]], float)
u, s, vt = np.linalg.svd(A43, full_matrices=False)
show("singular values A43", s)
show("U A43", u)
show("V A43", vt.T)

# Cholesky.
C3 = np.array([[4, 12, -16], [12, 37, -43], [-16, -43, 98]], float)
show("L C3", np.linalg.cholesky(C3))

# Inverse and solution.
G3 = np.array([[2, 1, 1], [1, 3, 2], [1, 0, 0]], float)
b = np.array([[4, 1], [5, 2], [6, 3]], float)
show("inverse G3", np.linalg.inv(G3))
show("solution G3", np.linalg.solve(G3, b))
show("inverse (4,2),(7,6)", np.linalg.inv(np.array([[4, 2], [7, 6]], float)))
