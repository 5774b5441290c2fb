#!/usr/bin/python3
"""Reference mid-ranks and tie corrections for tests/numeric/sorting_test.cpp.

scipy.stats.rankdata(method="average") gives the mean rank of tied values (as
R's rank(ties.method = "average")); the tie correction is sum(t^3 - t) over
groups of t tied values.
"""
import numpy as np
from scipy.stats import rankdata

cases = {
    "short with ties": [3.0, 1.0, 2.0, 2.0, 5.0],
    "long with ties": [4.0, 7.0, 1.0, 4.0, 9.0, 2.0, 7.0, 4.0, 0.5, 12.0,
                       3.0, 7.0, 1.0, -2.0, 4.0, 8.0, 6.0, 6.0, 10.0, 11.0],
    "all tied": [5.0] * 9,
}
for name, x in cases.items():
    x = np.array(x)
    _, counts = np.unique(x, return_counts=True)
    s = float(np.sum(counts.astype(float) ** 3 - counts))
    print(name)
    print("  ranks:", ", ".join(repr(float(r)) for r in rankdata(x, method="average")))
    print("  tie correction:", s)
