# Probabilities of the interaction terms of the permutation analysis of
# variance (tests/groups/permutation_manova_test.cpp, the designs of
# tests/groups/manova_fixture.hpp), worked out apart from the program:
# - the 2 x 2 design (8 units): every one of the 8! arrangements of the units
#   over the positions, P(A:B) = arrangements whose A:B sum of squares reaches
#   the observed one / 8!;
# - the 2 x 2 x 2 design (16 units): the "other interactions" term (the
#   three-factor one) by 400,000 random arrangements (16! is too many), with
#   its Monte Carlo standard error.
# Sums of squares from squared Euclidean distances: Q(P) = Qt - sum over the
# groups g of P of (sum of d^2 within g) / n_g, Qt = (sum of all d^2) / n.
# Run: /usr/bin/python3 tests/reference/groups_manova_interactions.py
import itertools
import numpy as np


def squared_distances(points):
    p = np.asarray(points, dtype=float)
    diff = p[:, None, :] - p[None, :, :]
    return (diff ** 2).sum(axis=2)


def between(d2, labels):
    n = len(labels)
    qt = np.triu(d2, 1).sum() / n
    q = qt
    for g in np.unique(labels):
        idx = np.where(labels == g)[0]
        q -= np.triu(d2[np.ix_(idx, idx)], 1).sum() / len(idx)
    return q


def combine(*rows):
    return np.array([hash(t) for t in zip(*rows)])


def reaches(perm, obs):
    return perm >= obs - 1e-9 * max(1.0, abs(obs))


# 2 x 2 design.
pts2 = [[7, 0], [-4, 7], [-2, 1], [-1, 8], [-3, 7], [-3, 1], [2, 6], [0, 1]]
A2 = np.array([1, 1, 1, 1, 2, 2, 2, 2])
B2 = np.array([1, 2, 1, 2, 1, 2, 1, 2])
AB2 = combine(A2, B2)
d2 = squared_distances(pts2)


def interaction2(order):
    m = d2[np.ix_(order, order)]
    return between(m, AB2) - between(m, A2) - between(m, B2)


obs = interaction2(np.arange(8))
hits = total = 0
for perm in itertools.permutations(range(8)):
    total += 1
    if reaches(interaction2(np.array(perm)), obs):
        hits += 1
print(f"2x2: A:B = {obs:.10g}, P exact = {hits}/{total} = {hits / total:.10g}")

# 2 x 2 x 2 design with two replicates.
v = [-1.9, 0.0, 0.6, 2.8, -2.5, 2.5, 4.8, 1.8, 1.0, 2.8, -2.5, 2.3, 1.5, 0.2, 2.2, -6.0,
     1.7, 1.9, -0.9, -0.2, 4.5, -0.5, 1.2, -4.4, -1.9, -1.4, -6.6, 1.3, 3.4, 4.1, -0.1, -0.3]
pts3 = [[v[2 * i], v[2 * i + 1]] for i in range(16)]
A3 = np.array([i // 8 + 1 for i in range(16)])
B3 = np.array([(i // 4) % 2 + 1 for i in range(16)])
C3 = np.array([(i // 2) % 2 + 1 for i in range(16)])
d3 = squared_distances(pts3)


def other3(order):
    m = d3[np.ix_(order, order)]
    qa, qb, qc = between(m, A3), between(m, B3), between(m, C3)
    ab = between(m, combine(A3, B3)) - qa - qb
    ac = between(m, combine(A3, C3)) - qa - qc
    bc = between(m, combine(B3, C3)) - qb - qc
    return between(m, combine(A3, B3, C3)) - qa - qb - qc - ab - ac - bc


obs3 = other3(np.arange(16))
rng = np.random.default_rng(20261215)
draws = 400000
hits3 = 1  # the observed arrangement counts, as in the program
for _ in range(draws - 1):
    if reaches(other3(rng.permutation(16)), obs3):
        hits3 += 1
p3 = hits3 / draws
se3 = (p3 * (1 - p3) / draws) ** 0.5
print(f"2x2x2: other interactions = {obs3:.10g}, P = {p3:.6f} (standard error {se3:.6f})")
