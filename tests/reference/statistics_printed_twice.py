# Reference values of a statistic that several analyses print: r(TE) (K's
# criteria 9, 10 and 14, the functional analysis' r(TE)) and r(XE) (K's
# criteria 1, 9 and 15, the functional analysis' r(XE)) under the Mantel
# correlation, at 40 digits (mpmath); and the values K's criteria 10, 9 and
# 14 rank, each built on r(TE), at 40 digits.
#
# Data (every value exact in single precision): 6 OTUs with one
# quantitative trait q = 1000.5 .. 1006 (a large mean beside a small spread,
# so that T formed in single precision errs by about 1e-5 of DT), the
# user's crisp types (1, 1, 2, 2, 3, 3), 8 communities of integer
# abundances, two ecosystem variables E of integers up to 10^6 (their
# squared differences are not single-precision numbers). E was drawn among
# integer matrices so that |r(XE)| is near 5e-5: its sixth significant digit
# is then 1e-10, where DE formed in single precision errs by a few 1e-9.
# T: the community-weighted means of q (W at unit totals), to unit length;
# X = W U (crisp, W as it is); DT, DX, DE Euclidean; r the Pearson
# correlation over the 28 pairs (the helpers of traitrank_near_explained.py).
#
# Run from the repository root:
#   /usr/bin/python3 tests/reference/statistics_printed_twice.py
# It writes tests/reference/statistics_printed_twice.out.
import os
import sys

import mpmath as mp

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from traitrank_near_explained import corr, pairs  # noqa: E402

mp.mp.dps = 40

Q = ["1000.5", "1001.25", "1002", "1003.5", "1004.25", "1006"]
TYPES = [0, 0, 1, 1, 2, 2]
W = [[3, 1, 0, 2, 0, 1], [0, 2, 4, 1, 1, 0], [1, 0, 2, 0, 3, 2], [2, 2, 0, 0, 1, 4],
     [0, 1, 1, 3, 0, 2], [4, 0, 0, 1, 2, 1], [1, 3, 2, 0, 0, 1], [0, 0, 1, 2, 4, 3]]
E = [[188773, 847639], [644699, 675449], [492642, 175484], [667071, 591465], [523254, 40410], [680557, 607694],
     [656387, 820321], [291433, 470814]]
C = len(W)

q = [mp.mpf(v) for v in Q]
T = [mp.fsum(w * v for w, v in zip(row, q)) / sum(row) for row in W]
norm = mp.sqrt(mp.fsum(t * t for t in T))
T = [t / norm for t in T]
X = [[mp.mpf(sum(row[k] for k in range(len(row)) if TYPES[k] == g)) for g in range(3)] for row in W]
DT = pairs(lambda i, j: abs(T[i] - T[j]), C)
DX = pairs(lambda i, j: mp.sqrt(mp.fsum((X[i][g] - X[j][g]) ** 2 for g in range(3))), C)
DE = pairs(lambda i, j: mp.sqrt(mp.fsum((mp.mpf(E[i][v]) - E[j][v]) ** 2 for v in range(2))), C)
out = ["trait offset", "  rTE %s" % mp.nstr(corr(DT, DE), 20), "  rXE %s" % mp.nstr(corr(DX, DE), 20)]
# The values that criteria 10, 9 and 14 rank, each built on r(TE), at 40
# digits: r(TE); r(XE.T) = (r(XE) - r(XT) r(TE)) / sqrt((1 - r(XT)^2)
# (1 - r(TE)^2)); roBetaNiche = r(PT) r(TE), where the taxa, crisp, are the
# types: P (the taxa's sums of W) is X, DP DX.
rTE, rXE, rXT = corr(DT, DE), corr(DX, DE), corr(DT, DX)
rPT = rXT  # DP is DX
out += ["trait offset, ranked on r(TE)", "  rTE %s" % mp.nstr(rTE, 40),
        "  rXE.T %s" % mp.nstr((rXE - rXT * rTE) / mp.sqrt((1 - rXT ** 2) * (1 - rTE ** 2)), 40),
        "  betaNiche %s" % mp.nstr(rPT * rTE, 40)]
with open("tests/reference/statistics_printed_twice.out", "w") as f:
    f.write("\n".join(out) + "\n")
print("\n".join(out))
