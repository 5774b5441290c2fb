#!/usr/bin/python3
"""Exact P of the kept r(XE) and r(XE.T) tests (plain lists) when two OTUs of
one group are identical in U (tests/functional/single_statistic_tests_test.cpp,
KeptTestsOtuGroups): the fixture of kept_tests_otu_groups.py with OTU 5's row
of U set to OTU 2's (both in the group {1, 4, 7} from 0). Exchanging the two
changes nothing, so the 72 lists within the groups give 36 distinct
arrangements, told apart here by the permuted U itself (not by the program's
rule); k counts the distinct arrangements whose statistic reaches the
observed one (one unit in the last place of single precision), P = k / 36,
the same as the count over the 72 lists / 72.

Run: /usr/bin/python3 tests/reference/kept_tests_identical_pair.py
"""
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import kept_tests_otu_groups as g  # noqa: E402
from functional_single_tests import euclid, mantel, partial, reaches  # noqa: E402

U = g.U.copy()
U[4] = U[1]


def xe_statistics(order):
    DX = euclid(g.W @ U[order])
    rXE, rXT = mantel(g.DE, DX), mantel(DX, g.DT)
    return rXE, partial(rXE, rXT, g.RTE)


def main():
    obs = xe_statistics(list(range(8)))
    print("identical pair: observed r(XE) %.12f r(XE.T) %.12f" % obs)
    lists = list(g.within_group_arrangements())
    distinct = {}
    for o in lists:
        distinct.setdefault(U[o].tobytes(), o)
    print("identical pair: lists %d distinct arrangements %d" % (len(lists), len(distinct)))
    for s, name in enumerate(("r(XE)", "r(XE.T)")):
        k = sum(reaches(xe_statistics(o)[s], obs[s]) for o in distinct.values())
        k72 = sum(reaches(xe_statistics(o)[s], obs[s]) for o in lists)
        print("identical pair: %s k %d of %d (over the lists %d of %d)" % (name, k, len(distinct), k72, len(lists)))


if __name__ == "__main__":
    main()
