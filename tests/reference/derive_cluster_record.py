#!/usr/bin/python3
"""Expected values of the end-to-end test that pools a derived session's
communities by the partition cut from a cluster record
(tests/e2e/derivation_test.cpp, PoolsByThePartitionOfTheClusterRecord).

The record tests/fixtures/derive/src.RCl has one fusion a line (level, count,
members); the fusions are replayed on 6 singletons until 3 groups remain,
groups numbered by their first member. W and E of
tests/fixtures/derive/srcFormda.txt are then pooled by group: means over the
present cells (-999 missing; a group with none stays -999).

Run: /usr/bin/python3 tests/reference/derive_cluster_record.py
"""
import os

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
M = np.nan
W = np.array([[2, 4, 0, 1, 3, 5], [0, 0, 6, M, 2, 0], [1, M, M, 5, 0, 7], [0] * 6], float)
E = np.array([[10, 12, M, 15, 9, 13], [1, 0, 0, 1, 1, 0]], float)  # variables by communities

n, g = 6, 3
group = list(range(n))
groups = n
for line in open(os.path.join(HERE, "../fixtures/derive/src.RCl")):
    if groups == g:
        break
    members = [int(v) - 1 for v in line.split()[2:]]
    labels = {group[m] for m in members}
    if len(labels) > 1:
        target = min(labels)
        group = [target if x in labels else x for x in group]
        groups -= len(labels) - 1
first = []
for x in group:
    if x not in first:
        first.append(x)
partition = np.array([first.index(x) + 1 for x in group])
print("partition", partition.tolist())


def pool(A):
    out = np.full((A.shape[0], g), M)
    for k in range(1, g + 1):
        cols = A[:, partition == k]
        for i in range(A.shape[0]):
            present = cols[i][~np.isnan(cols[i])]
            if present.size:
                out[i, k - 1] = present.mean()
    return out


show = lambda name, a: print(name, np.where(np.isnan(a), -999, np.round(a, 6)).tolist())
show("pool W", pool(W))
show("pool E", pool(E))
