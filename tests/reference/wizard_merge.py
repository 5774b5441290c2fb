# Reference values of the merge of two sessions: W block-diagonal, B and E stacked.
# Run: /usr/bin/python3 tests/reference/wizard_merge.py
import numpy as np
from scipy.linalg import block_diag

# The small case: communities c1, c2 and c1 (which becomes c1b).
print("W:", block_diag(np.array([[1, 0], [2, 3]]), np.array([[4]])).tolist())

# The fixture of tests/session/merge_test.cpp: the second session's last OTU
# occurs in no community and is dropped afterwards.
W = block_diag(np.array([[1, 0], [2, 3]]), np.array([[4, 0], [0, 0]]))
B = np.vstack([[[1.5, 0], [2, 1]], [[3, 0], [9, 1]]])
E = np.vstack([[[5], [6]], [[7], [8]]])
keep = np.any(W != 0, axis=1)
print("W kept:", W[keep].tolist())
print("B kept:", B[keep].tolist())
print("E:", E.ravel().tolist())
# OTUs present per community and the range of the quantitative trait t1.
print("ncst:", (W[keep] != 0).sum(axis=0).tolist(), "range t1:", np.ptp(B[keep][:, 0]))
