# The pairwise fuzzy branch of the community resemblance on three OTUs with
# codes 0102, 0103, 0201 (two nominal traits, 2 and 3 states, in order of
# priority): level 1 holds the three OTUs as types, level 2 the codes of the
# first trait (01: OTUs 1 and 2; 02: OTU 3). S of a level: Gower over the
# traits its codes hold (nominal: share of matching traits). Each pair of
# communities (i <= j) is adjusted over the types present in either row,
# row by row: y = S x (on those types), x <- y * sum(x) / sum(y); the
# resemblance (option 6) is the squared Euclidean distance of the two
# adjusted rows divided by d1 (1 at level 1, 3 at level 2: the states of the
# trait dropped). Printed as the upper half with the diagonal, row by row,
# level 1 then level 2. Communities 2 and 3 hold no OTU 0102: their pair is
# adjusted over the two other types only.
import numpy as np

W = np.array([[1, 0, 0], [0, 3, 1], [4, 1, 2]], float)  # OTUs x communities
codes = ["0102", "0103", "0201"]

def gower(cs):
    n = len(cs)
    return np.array([[np.mean([a == b for a, b in zip(cs[i], cs[k])]) for k in range(n)] for i in range(n)])

def pair_adjust(pair, S):
    present = (pair[0] > 0) | (pair[1] > 0)
    out = np.zeros_like(pair)
    for r in range(2):
        y = np.where(present, S @ pair[r], 0.0)
        out[r] = y * pair[r][present].sum() / y.sum()
    return out

levels = []
t1 = [(c[0:2], c[2:4]) for c in codes]
levels.append((W.T, gower(t1), 1.0))
t2 = sorted(set(c[0:2] for c in codes))
X2 = np.array([[sum(W[o, c] for o in range(3) if codes[o][0:2] == t) for t in t2] for c in range(3)])
levels.append((X2, gower([(t,) for t in t2]), 3.0))
for X, S, d1 in levels:
    for i in range(3):
        for j in range(i, 3):
            p = pair_adjust(np.array([X[i], X[j]]), S)
            print("%.9g" % (((p[0] - p[1]) ** 2).sum() / d1))
