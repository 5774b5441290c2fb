# Record positions in a null-distribution file (".Rnd"): the whole-group block
# holds one record per level; a pair block, level by level, one record per
# pair in the order of itertools.combinations(range(1, n + 1), 2). A record
# is k frequencies and k + 4 values; numbers are counted from 0 at k itself.
from itertools import combinations
import numpy as np

def record(source, level, levels_per_block, n, pair):
    pairs = list(combinations(range(1, n + 1), 2))
    before = levels_per_block if source == 2 else 0
    return before + (level - 1) * len(pairs) + pairs.index(tuple(sorted(pair)))

k = 5
r = record(2, 2, 3, 4, (4, 2))
print("groups, hierarchical, nch 3, G 4, pair 4 2, level 2: record", r, "first frequency number", 1 + r * (2 * k + 4))
print("communities, 5, not hierarchical, pair 2 5: record", record(3, 1, 1, 5, (2, 5)))
R = np.array([[5 * r + c for c in range(5)] for r in range(5)], dtype=float)
print("profile, SMWSize 2:", np.concatenate([np.diagonal(R, offset=2), np.zeros(2)]))
