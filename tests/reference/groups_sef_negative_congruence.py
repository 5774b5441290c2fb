# Congruence SEF of 6 communities whose observed value is negative: the exact
# randomization test over all 720 relabellings of the communities (the random
# community location model), counting |r_perm| >= |r_obs| (two-sided, the
# program's count) and r_perm >= r_obs (one-sided upper tail), the observed
# labelling included. Environment: one variable e; community dissimilarities
# R (upper triangle, row by row).
import itertools
import numpy as np

e = np.array([0, 1, 3, 6, 10, 15], dtype=float)
R = [9, 8, 6, 3, 1, 7, 5, 2, 1, 6, 3, 2, 4, 3, 1]
n = 6
full = np.zeros((n, n))
k = 0
for i in range(n):
    for j in range(i + 1, n):
        full[i, j] = full[j, i] = R[k]
        k += 1
D = [abs(e[i] - e[j]) for i in range(n) for j in range(i + 1, n)]


def upper(m):
    return [m[i, j] for i in range(n) for j in range(i + 1, n)]


obs = np.corrcoef(D, upper(full))[0, 1]
rs = [np.corrcoef(D, upper(full[np.ix_(p, p)]))[0, 1] for p in itertools.permutations(range(n))]
eps = 1e-9
two = np.mean([abs(r) >= abs(obs) - eps for r in rs])
one = np.mean([r >= obs - eps for r in rs])
print("observed %.12f" % obs)
print("two-sided P %.12f (%d of 720)" % (two, round(two * 720)))
print("upper-tail P %.12f (%d of 720)" % (one, round(one * 720)))
