#!/usr/bin/python3
"""Reference values for tests/resemblance/simulated_data_test.cpp.

Upper Cholesky factors U = L^T (numpy gives L) of the target correlation
matrices, the refusal of a matrix that is not positive definite, and the
generalised beta response k u^a (1-u)^g / (b^a (1-b)^g), b = a / (a + g),
u = (x - m) / r + b, 0 outside [m - b r, m + (1 - b) r].
Run: /usr/bin/python3 tests/reference/numeric2b_simulated_data.py
"""
import numpy as np


def show(name, a):
    a = np.atleast_1d(np.asarray(a, float))
    if a.ndim == 1:
        print(f"{name} = {{{', '.join(repr(float(x)) for x in a)}}};")
    else:
        rows = ", ".join("{" + ", ".join(repr(float(x)) for x in r) + "}" for r in a)
        print(f"{name} = {{{rows}}};")


show("U of [[1,.5],[.5,1]]", np.linalg.cholesky(np.array([[1, .5], [.5, 1]])).T)
show("(1, 2) U", np.array([1, 2]) @ np.linalg.cholesky(np.array([[1, .5], [.5, 1]])).T)
R3 = np.array([[1, .6, .3], [.6, 1, .2], [.3, .2, 1]])
show("U of R3", np.linalg.cholesky(R3).T)
for bad in ([[1, 2], [2, 1]], [[1, 1], [1, 1]]):
    try:
        np.linalg.cholesky(np.array(bad, float))
        print(bad, "positive definite")
    except np.linalg.LinAlgError:
        print(bad, "not positive definite")


def beta(x, k, m, r, a, g):
    b = a / (a + g)
    if x < m - b * r or x > m + (1 - b) * r:
        return 0.0
    u = (x - m) / r + b
    return k * u**a * (1 - u)**g / (b**a * (1 - b)**g)


cases = [(5, 10, 5, 4, 2, 2), (3, 10, 5, 4, 2, 2), (7, 10, 5, 4, 2, 2), (7.5, 10, 5, 4, 2, 2),
         (4, 3, 5, 6, 1, 3), (1.5, 3, 5, 6, 1, 3), (8, 3, 5, 6, 1, 3), (9.6, 3, 5, 6, 1, 3),
         (0.4, 1, 0.5, 1, 0.5, 1.5), (3.5, 3, 5, 6, 1, 3)]
for c in cases:
    print(f"beta{c} = {beta(*c)!r}")
print("two gradients x=(4, 0.4):",
      repr(beta(4, 2.5, 5, 6, 1, 3) * beta(0.4, 1, 0.5, 1, 0.5, 1.5)))
