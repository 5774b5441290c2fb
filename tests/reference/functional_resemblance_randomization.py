# Reference values of the randomization test of nominal resemblances.
# Squared Euclidean distance (resemblance option 6) between the communities'
# type tables; lower tail: P(random <= observed), values rounded to 6 decimals.
from itertools import permutations
from fractions import Fraction


def d2(a, b):
    return sum((x - y) ** 2 for x, y in zip(a, b))


def pairs(n):
    return [(i, j) for i in range(n) for j in range(i + 1, n)]


# 1. Random community location, three communities with tables (1,1), (2,1),
#    (4,1): each pair's random value is one of the three observed values.
tables = [(1, 1), (2, 1), (4, 1)]
obs = {p: d2(tables[p[0]], tables[p[1]]) for p in pairs(3)}
perms = list(permutations(range(3)))
for p in pairs(3):
    hit = sum(1 for q in perms if d2(tables[q[p[0]]], tables[q[p[1]]]) <= obs[p])
    print("location", p, obs[p], Fraction(hit, len(perms)))

# 2. The same with one OTU of values 0.1, 0.3, 0.5 (single precision): the
#    distances are 0.04, 0.04 and 0.16 exactly, so the pair (1,2) reaches the
#    observed value with the pair (2,3) too.
x = [0.1, 0.3, 0.5]
for p in pairs(3):
    o = round((x[p[0]] - x[p[1]]) ** 2, 6)
    hit = sum(1 for q in perms if round((x[q[p[0]]] - x[q[p[1]]]) ** 2, 6) <= o)
    print("ties", p, o, Fraction(hit, len(perms)))

# 3. Random taxon: two OTUs of one trait (states 1, 2), W = OTU x community
#    [[1, 2, 4], [1, 1, 1]]; the six presences exchange their states at random
#    (a uniform permutation of the six codes). Each community's table: the
#    total of its presences of each state.
W = [[1, 2, 4], [1, 1, 1]]
records = [(o, c, W[o][c]) for o in range(2) for c in range(3) if W[o][c] > 0]
codes = [o for o, c, v in records]


def tables_of(codes):
    t = [[0, 0] for _ in range(3)]
    for (o, c, v), s in zip(records, codes):
        t[c][s] += v
    return t


obs_t = tables_of(codes)
all_perms = list(permutations(range(len(records))))
for p in pairs(3):
    o = d2(obs_t[p[0]], obs_t[p[1]])
    hit = 0
    for q in all_perms:
        t = tables_of([codes[k] for k in q])
        if d2(t[p[0]], t[p[1]]) <= o:
            hit += 1
    print("taxon", p, o, Fraction(hit, len(all_perms)), float(Fraction(hit, len(all_perms))))
