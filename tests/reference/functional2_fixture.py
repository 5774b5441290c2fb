#!/usr/bin/python3
"""Writes functional2_fixture.txt: the small data set of the joint permutation
test's reference checks (read by tests/functional/, by functional2_observed.R
and by functional2_replay.py).

Eight OTUs in six communities; three traits (the second binary), three types,
two ecological variables, three taxa and two phylogenetic variables. The
values are arbitrary but fixed: drawn once from numpy's generator with seed
20240611 and rounded, so that no pair of values ties by accident. Blocks
named *_mv carry -999 (missing) cells.

Run: /usr/bin/python3 tests/reference/functional2_fixture.py
"""
import numpy as np

rng = np.random.default_rng(20240611)
n_otu, n_comm = 8, 6

B = np.column_stack([
    np.round(rng.uniform(1, 5, n_otu), 1),
    rng.integers(0, 2, n_otu).astype(float),
    np.round(rng.uniform(0.2, 2.5, n_otu), 1),
])
B_mv = B.copy()
B_mv[2, 0] = -999
B_mv[6, 2] = -999

W = rng.integers(0, 6, (n_comm, n_otu)).astype(float)
W[rng.uniform(size=W.shape) < 0.35] = 0
for i in range(n_comm):  # every community and every OTU occupied
    if W[i].sum() == 0:
        W[i, i] = 1
for k in range(n_otu):
    if W[:, k].sum() == 0:
        W[k % n_comm, k] = 2

E = np.column_stack([np.round(rng.uniform(0.5, 3.5, n_comm), 1),
                     np.round(rng.uniform(8, 22, n_comm), 0)])
E_mv = E.copy()
E_mv[3, 1] = -999

Y = np.round(rng.uniform(0, 1, (n_comm, n_otu)), 2)
Z = np.round(rng.uniform(0, 1, (n_comm, n_otu)), 2)

U = rng.uniform(0.05, 1, (n_otu, 3))
U = np.round(U / U.sum(axis=1, keepdims=True), 3)
U[:, 2] = np.round(1 - U[:, 0] - U[:, 1], 3)


def symmetric(low, high, diag):
    m = np.round(rng.uniform(low, high, (n_otu, n_otu)), 3)
    m = np.triu(m, 1)
    m = m + m.T
    np.fill_diagonal(m, diag)
    return m


Sb = symmetric(0.05, 0.95, 1.0)
Sf = symmetric(0.1, 1.0, 0.0)
taxon = [1, 1, 2, 2, 2, 3, 3, 1]
Q = np.zeros((n_otu, 3))
for k, t in enumerate(taxon):
    Q[k, t - 1] = 1
phylVar = np.round(rng.normal(0, 1, (n_otu, 2)), 3)

blocks = [("B", B), ("B_mv", B_mv), ("W", W), ("E", E), ("E_mv", E_mv), ("Y", Y), ("Z", Z), ("U", U),
          ("Sb", Sb), ("Sf", Sf), ("Q", Q), ("phylVar", phylVar)]
with open("functional2_fixture.txt", "w") as f:
    f.write("# name rows cols, then the rows; -999 is missing\n")
    for name, m in blocks:
        f.write(f"{name} {m.shape[0]} {m.shape[1]}\n")
        for row in m:
            f.write(" ".join(f"{v:g}" for v in row) + "\n")
