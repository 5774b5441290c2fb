# Coherence coefficient of a community-by-type table at order 1 (Shannon):
# I = Hr + Hc - Hj, d = 1 - I / Hj (Rajski), coh = sqrt(1 - d^2).
# Run: /usr/bin/python3 tests/reference/groups_sharpness.py
import numpy as np
from scipy.stats import entropy

# types x communities, as the evaluation reads them from the hierarchy tables
T = np.array([[1, 1, 0, 0], [0, 1, 2, 3]], dtype=float)
P = T / T.sum()
hj = entropy(P.ravel())
hr = entropy(P.sum(axis=1))
hc = entropy(P.sum(axis=0))
d = 1 - (hr + hc - hj) / hj
print("coherence %.12g" % np.sqrt(1 - d * d))
