"""Exact P of H's joint test on raw files imported through the wizard, where
the arrangements of the OTUs are few (tests/e2e/enumerated_arrangements_test.cpp).

Data (raw files of the wizard, -999 = missing): B of 6 OTUs x 2 quantitative
traits, W of the 6 OTUs in 6 communities (W as it is), E one quantitative
variable (kind 2). OTUs with no value of any trait (2 and 6) are left out;
the others move within the groups of the same missing traits.
Settings: each OTU its own type, fuzzy belonging, Mantel correlation with
Euclidean distances between communities, all traits, two-tailed P (the
default: every statistic compared by its absolute value), Rao entropy on the
square roots of the dissimilarities (the default).

Every statistic is recomputed from its definition for each distinct
arrangement, the data of the arrangement being B with its rows rearranged
(OTU k takes the values of OTU order[k]) and everything H derives from B
formed anew from it:
- S: Gower similarity over the OTUs kept, the mean over the traits both OTUs
  have of 1 - |a - b| / range (range over the OTUs with a value), each term
  and S stored in single precision (mean_similarity_pairs.gower);
- U = S with each row to unit sum (each OTU its own type:
  mean_similarity_pairs.belonging); X = W U;
- T: community-weighted means of each trait over the OTUs with a value,
  columns to unit length (functional2_replay.community_means);
- R = 1 / (1 - Rf), Rf = sum_jk p_ij p_ik sqrt(1 - S_jk), p the shares of
  each community's total over the OTUs kept (mean_similarity_pairs.rao_q);
- DE, DX, DT Euclidean, DR = |R_i - R_j|; r(TE), r(XE), r(RE) Mantel,
  r(XE.T) and r(XE.TR) partial Mantel correlations (functional2_replay).
k counts the arrangements, the identity included, whose statistic reaches
the observed one (|random| >= |observed|, ties within one single-precision
ulp counting: functional2_replay.reaches); P = k / A. The margins
|random| - |observed| printed show that no arrangement other than the
identity is near a tie.

Run from the repository root:
  /usr/bin/python3 tests/reference/enumerated_arrangements_wizard.py \
      > tests/reference/enumerated_arrangements_wizard.out
"""
import itertools
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import functional2_replay as f2  # noqa: E402
from mean_similarity_pairs import belonging, gower, rao_q  # noqa: E402

M = -999.0
W = np.array([[1, 0, 1, 1, 0, 4], [1, 0, 2, 3, 0, 2], [0, 0, 2, 0, 0, 5], [0, 0, 1, 0, 1, 1],
              [2, 1, 2, 2, 1, 0], [0, 0, 0, 0, 0, 4]], dtype=float).T  # communities x OTUs
E = np.array([[1.22041], [1.30583], [0.66531], [1.13174], [1.0154], [-0.46718]])

CASES = {
    # Groups {1, 5} and {3, 4}; OTUs 2 and 6 without values: A = 4.
    "four": [[7.1125, 13.4699], [M, M], [M, 7.1881], [M, 16.298], [9.9319, 11.4829], [M, M]],
    # OTU 4 without values too: OTUs 1 and 5 alone move, OTU 3 stays: A = 2.
    "two": [[7.1125, 13.4699], [M, M], [M, 7.1881], [M, M], [9.9319, 11.4829], [M, M]],
}
SHOWN = ["TE", "XE", "XE.T", "RE", "XE.TR"]


def statistics(B, W, E):
    S = gower(B)
    assert not np.isnan(S).any(), "every pair of the OTUs kept shares a trait"
    U = belonging(S, np.arange(B.shape[0]))
    X = W @ U
    T = f2.community_means(W, B)
    assert (T != M).all()
    Ec = E - E.mean(axis=0)
    Ec /= np.sqrt(np.sum(Ec * Ec, axis=0))
    DE, DX, DT = f2.euclid_mv(Ec), f2.euclid_mv(X), f2.euclid_mv(T)
    Rf = rao_q(W, np.sqrt(1 - S))
    R = 1 / (1 - Rf)
    DR = np.abs(R[:, None] - R[None, :])
    v = {"TE": f2.mantel(DE, DT), "XE": f2.mantel(DE, DX), "XT": f2.mantel(DX, DT),
         "RE": f2.mantel(DE, DR), "XR": f2.mantel(DX, DR), "TR": f2.mantel(DT, DR)}
    v["XE.T"] = f2.partial(v["XE"], v["XT"], v["TE"])
    xe_r, te_r = f2.partial(v["XE"], v["XR"], v["RE"]), f2.partial(v["TE"], v["TR"], v["RE"])
    xt_r = f2.partial(v["XT"], v["XR"], v["TR"])
    v["XE.TR"] = f2.partial(xe_r, xt_r, te_r)
    return v, Rf


def arrangements(B):
    """Every arrangement within the groups of the same missing traits (no two
    OTUs here are identical, so each is distinct)."""
    n = B.shape[0]
    first = f2.pattern_firsts(B)
    groups = [[k for k in range(n) if first[k] == f] for f in sorted(set(first))]
    for choice in itertools.product(*[list(itertools.permutations(g)) for g in groups]):
        order = list(range(n))
        for g, perm in zip(groups, choice):
            for pos, src in zip(g, perm):
                order[pos] = src
        yield order


def main():
    for name, rows in CASES.items():
        B_all = np.array(rows)
        kept = [k for k in range(B_all.shape[0]) if (B_all[k] != M).any()]
        B, Wk = B_all[kept], W[:, kept]
        observed, Rf = statistics(B, Wk, E)
        orders = list(arrangements(B))
        k = {s: 0 for s in SHOWN}
        lines = []
        for order in orders:
            v, _ = statistics(B[order], Wk, E)
            reached = {s: f2.reaches(v[s], observed[s], True) for s in SHOWN}
            for s in SHOWN:
                k[s] += reached[s]
            lines.append(" " + " ".join(str(kept[o] + 1) for o in order) + ": " + " ".join(
                "%s %.9g (%+.3g%s)" % (s, v[s], abs(v[s]) - abs(observed[s]), ", reaches" if reached[s] else "")
                for s in SHOWN))
        # The block the test reads: A, then each statistic's observed value,
        # its k and its P.
        print(name)
        print("  A %d" % len(orders))
        for s in SHOWN:
            print("  %s %.9g" % (s, observed[s]))
            print("  %s.k %d" % (s, k[s]))
            print("  %s.P %.6g" % (s, k[s] / len(orders)))
        print(f"{name}: OTUs kept {' '.join(str(o + 1) for o in kept)}; Rf " + " ".join("%.6g" % x for x in Rf))
        print(f"{name}, each arrangement (OTU k takes the values of the OTU listed k-th; "
              "value, |random| - |observed|):")
        print("\n".join(lines))


if __name__ == "__main__":
    main()
