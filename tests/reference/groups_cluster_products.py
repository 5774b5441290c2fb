# Reference values for the clustering of cross products (resemblance options 3
# and 4) in tests/groups/cluster_analysis_test.cpp (numpy, scipy 1.10; R is not
# installed here, hclust(as.dist(1 - S)) gives the same trees).
# Run: /usr/bin/python3 groups_cluster_products.py > groups_cluster_products.out
#
# S is the cross-product matrix of five unit-length rows, so S is also a
# similarity with unit diagonal: the squared distance s_ii + s_jj - 2 s_ij is
# 2 (1 - S). Single and complete linkage on 1 - S give the trees of the
# distances sqrt(2 (1 - S)) (a monotone map), with heights sqrt(2 h); UPGMA is
# computed on sqrt(2 (1 - S)) itself; Ward: per merge the within-group sum of
# squares about the centroid (level) and height^2 / 2 (criterion).
# Per merge: the member mask (bit i - 1 for object i), then the values.
import numpy as np
from scipy.cluster.hierarchy import linkage
from scipy.spatial.distance import squareform

X = np.array([[1.0, 0.0, 0.0], [0.9, 0.1, 0.0], [0.0, 1.0, 0.2], [0.1, 0.8, 0.3], [0.3, 0.3, 1.0]])
X = X / np.linalg.norm(X, axis=1, keepdims=True)
S = X @ X.T
n = len(S)
print("S:")
for i in range(n):
    print(", ".join("%.17g" % S[i, j] for j in range(n)))

D2 = np.diag(S)[:, None] + np.diag(S)[None, :] - 2 * S
D2 = np.clip((D2 + D2.T) / 2, 0, None)
np.fill_diagonal(D2, 0)
D = np.sqrt(D2)


def merges(Z):
    sets = [[i] for i in range(n)]
    out = []
    for a, b, h, _ in Z:
        s = sorted(sets[int(a)] + sets[int(b)])
        sets.append(s)
        out.append((sum(1 << i for i in s), h, s))
    return out


one_minus_s = 1 - S
np.fill_diagonal(one_minus_s, 0)
for method in ("single", "complete"):
    print(method + " (hclust on 1 - S; level sqrt(2 h)):")
    for mask, h, _ in merges(linkage(squareform(one_minus_s, checks=False), method=method)):
        print("{%d, %.10g}," % (mask, np.sqrt(2 * h)))
print("average (on sqrt(2 (1 - S))):")
for mask, h, _ in merges(linkage(squareform(D, checks=False), method="average")):
    print("{%d, %.10g}," % (mask, h))
print("average, same tree as hclust on 1 - S:",
      [m for m, _, _ in merges(linkage(squareform(D, checks=False), method="average"))] ==
      [m for m, _, _ in merges(linkage(squareform(one_minus_s, checks=False), method="average"))])
print("ward (level, criterion):")
for mask, h, s in merges(linkage(squareform(D, checks=False), method="ward")):
    level = ((X[s] - X[s].mean(axis=0)) ** 2).sum()
    print("{%d, %.10g, %.10g}," % (mask, level, h * h / 2))
