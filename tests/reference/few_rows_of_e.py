"""An environmental variable measured at 7 of 20 communities.

Twelve OTUs with five quantitative traits (B), twenty communities (W, OTUs
as rows), drawn with Python's generator from seed 7. E has one variable with
values at communities c1, c3, c6, c9, c12, c15 and c18 (-999 elsewhere):
random values (six decimals), or an exact affine function of T there, T the
community means of the traits over W taken as shares of each community's
total, formed here in double and written with 17 significant digits. For
the second, E lies in T's span (with the intercept) over its 7 rows, with a
residual share printed last. T gives 5 components and T with R 6 where the
limit on components is trunc((20 - 2) / 2) = 9: 7 rows leave T room and
leave T with R none.

Run from the repository root:
  /usr/bin/python3 tests/reference/few_rows_of_e.py > tests/reference/few_rows_of_e.out
"""
import random

import numpy as np

random.seed(7)
N_OTU, N_COMM, N_TRAIT = 12, 20, 5
B = [[random.randint(1, 20) for j in range(N_TRAIT)] for k in range(N_OTU)]
W = [[0] * N_COMM for k in range(N_OTU)]
for i in range(N_COMM):
    for k in random.sample(range(N_OTU), 5):
        W[k][i] = random.randint(1, 5)
ROWS = [0, 2, 5, 8, 11, 14, 17]
T = [[sum(W[k][i] * B[k][j] for k in range(N_OTU)) / sum(W[k][i] for k in range(N_OTU)) for j in range(N_TRAIT)]
     for i in range(N_COMM)]
random_e = {i: "%.6f" % random.uniform(0, 10) for i in ROWS}
in_t = {i: "%.17g" % (3 + 0.5 * T[i][0] - 0.2 * T[i][1] + 0.1 * T[i][2] + 0.3 * T[i][3] - 0.4 * T[i][4])
        for i in ROWS}

print("B")
for row in B:
    print(" ".join(map(str, row)))
print("W")
for row in W:
    print(" ".join(map(str, row)))
print("E random")
print(" ".join(random_e.get(i, "-999") for i in range(N_COMM)))
print("E in T's span")
print(" ".join(in_t.get(i, "-999") for i in range(N_COMM)))
# The residual share of E (as written) on T with the intercept over its rows.
X = np.array([[1.0] + T[i] for i in ROWS])
y = np.array([float(in_t[i]) for i in ROWS])
beta, *_ = np.linalg.lstsq(X, y, rcond=None)
res = y - X @ beta
print("residual share %.3g" % (res @ res / ((y - y.mean()) @ (y - y.mean()))))
