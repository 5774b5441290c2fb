#!/usr/bin/env python3
"""Independent replay of the gathering of data-format-1 records into OTUs by
the older importers: community by community, a record joins the first OTU of
an EARLIER community with the same traits (and name, when names are used)
when pooling; otherwise it becomes the next OTU. OTUs absent everywhere are
then dropped (the data check). Prints the W rows of the cases of
tests/ui/older_importers_test.cpp (BlockCases)."""


def gather(blocks, ncomm, pool, names=True):
    otus = []  # (traits, name, W row)
    for c, block in enumerate(blocks):
        earlier = len(otus)
        for traits, q, name in block:
            key = (traits, name if names else None)
            match = None
            if pool:
                for k in range(earlier):
                    if (otus[k][0], otus[k][1] if names else None) == key:
                        match = k
                        break
            if match is None:
                otus.append((traits, name, [0.0] * ncomm))
                match = len(otus) - 1
            otus[match][2][c] += q
    return [o for o in otus if any(abs(x) > 1e-13 for x in o[2])]


recs = [[((5,), 1, "A"), ((7,), 2, "B")], [((5,), 3, "A")], [((5,), 4, "C"), ((7,), 6, "B")]]
print("pooled   ", [o[2] for o in gather(recs, 3, True)])   # [1,3,0] [2,0,6] [0,0,4]
print("unpooled ", [o[2] for o in gather(recs, 3, False)])  # five OTUs
same = [[((5,), 1, "A"), ((5,), 2, "A")], [((5,), 3, "A")]]
print("one comm ", [o[2] for o in gather(same, 2, True)])   # [1,3] [2,0]
notraits = [[((), 1, "A"), ((), 2, "B")], [((), 3, "A")]]
print("no traits", [o[2] for o in gather(notraits, 2, True)])  # [1,3] [2,0]
