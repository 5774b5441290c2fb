# Expected values of the derivation tests (tests/session/derivation_test.cpp),
# worked out with numpy on the fixture tests/fixtures/derive/srcFormda.txt:
# -999 is read as NaN, means and sums take the present cells only.
import numpy as np

M = np.nan
W = np.array([[2, 4, 0, 1, 3, 5], [0, 0, 6, M, 2, 0], [1, M, M, 5, 0, 7], [0] * 6], float)
E = np.array([[10, 12, M, 15, 9, 13], [1, 0, 0, 1, 1, 0]], float)  # variables by communities
F = np.array([[0, .2, .6, .8], [.2, 0, .6, .8], [.6, .6, 0, .4], [.8, .8, .4, 0]])
show = lambda name, a: print(name, np.where(np.isnan(a), -999, np.round(a, 6)).tolist())

# Pool by groups x y x z y x (1 2 1 3 2 1): means over present cells.
labels = np.array([1, 2, 1, 3, 2, 1])
def pool(A):
    out = []
    for g in (1, 2, 3):
        cols = A[:, labels == g]
        with np.errstate(all="ignore"):
            import warnings
            warnings.simplefilter("ignore")
            out.append(np.nanmean(cols, axis=1))
    return np.array(out).T
show("pool W", pool(W))
show("pool E", pool(E))

# Change: later minus earlier; any missing operand gives missing.
def change(A, pairs):
    return np.array([A[:, b] - A[:, a] for a, b in pairs]).T
order2 = [(0, 1), (2, 3), (4, 5)]
order1 = [(0, 3), (1, 4), (2, 5)]
show("change2 W", change(W, order2))
show("change2 E", change(E, order2))
show("change1 W", change(W, order1))
show("change1 E", change(E, order1))

# Split moving window of 2 communities (typed size 4).
from numpy.lib.stride_tricks import sliding_window_view
import warnings
warnings.simplefilter("ignore")
show("window W", np.nanmean(sliding_window_view(W, 2, axis=1), axis=2))
show("window E", np.nanmean(sliding_window_view(E, 2, axis=1), axis=2))

# OTUs 3 1 keep this phylogeny.
show("phylogeny 3 1", F[np.ix_([2, 0], [2, 0])])
