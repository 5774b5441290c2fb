# Congruence SEF (Mantel r of the upper triangles) with one missing value
# (-999) in E: the environmental distance of a pair sums the variables present
# in both communities; pairs without community 3 are the plain Euclidean ones.
import numpy as np

E = np.array([[0, 1], [1, 3], [3, np.nan], [7, 2], [4, 6]], dtype=float)
R = [2, 1, 5, 3, 1, 4, 2, 3, 6, 2]  # upper triangle, row by row: r12 r13 r14 r15 r23 ...
n = len(E)
D = []
for i in range(n):
    for j in range(i + 1, n):
        ok = ~np.isnan(E[i]) & ~np.isnan(E[j])
        D.append(np.sqrt(((E[i, ok] - E[j, ok]) ** 2).sum()))
plain = [np.sqrt(((E[i] - E[j]) ** 2).sum()) for i in range(n) for j in range(i + 1, n)]
print("distances", [round(d, 9) for d in D])
print("untouched pairs equal plain Euclidean:",
      all(abs(a - b) < 1e-12 for (a, b), (i, j) in zip(zip(D, plain), [(i, j) for i in range(n) for j in range(i + 1, n)])
          if 2 not in (i, j)))
print("congruence %.12f" % np.corrcoef(D, R)[0, 1])
