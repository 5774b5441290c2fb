# Reference values for tests/groups/clustering_test.cpp (scipy 1.10).
# Run: /usr/bin/python3 groups_linkage.py > groups_linkage.out
# Ward linkage of the 40 MINSTD points and of x = 0 1 3 7 8: per merge the
# member mask (bit i - 1 for object i), the group's sum of squares about its
# centroid (level) and height^2 / 2 (criterion).
import numpy as np
from scipy.cluster.hierarchy import linkage


def minstd(n, seed):
    x, out = seed, []
    for _ in range(n):
        x = (x * 48271) % 2147483647
        out.append(x / 2147483647)
    return np.array(out)


def report(points, name):
    Z = linkage(points, method="ward")
    n = len(points)
    sets = [[i] for i in range(n)]
    print(name)
    for a, b, h, _ in Z:
        s = sorted(sets[int(a)] + sets[int(b)])
        sets.append(s)
        level = ((points[s] - points[s].mean(axis=0)) ** 2).sum()
        print("{%dULL, %.10g, %.10g}," % (sum(1 << i for i in s), level, h * h / 2))


report(10 * minstd(120, 12345).reshape(40, 3), "ward, 40 points")
report(np.array([[0.0], [1.0], [3.0], [7.0], [8.0]]), "ward, x = 0 1 3 7 8")
