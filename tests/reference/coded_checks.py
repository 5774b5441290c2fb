#!/usr/bin/env python3
"""Independent replay of the coded-trait checks: base-62 species codes, the
merge of species of equal names (the last species takes the place of a
merged one) and the pooling of OTUs of identical code strings."""
import string

D = string.digits + string.ascii_uppercase + string.ascii_lowercase


def code(s):
    return D[s // 62] + D[s % 62]


def merge(names):
    names = list(names)
    i = 0
    while i < len(names) - 1:
        j = i + 1
        while j < len(names):
            if names[i] == names[j]:
                names[j] = names[-1]
                names.pop()
            else:
                j += 1
        i += 1
    return names


def pool(codes, W):
    keep = [k for k, w in enumerate(W) if any(abs(x) > 1e-13 for x in w)]
    out = {}
    for k in keep:
        out.setdefault(codes[k], [0.0] * len(W[0]))
        out[codes[k]] = [a + b for a, b in zip(out[codes[k]], W[k])]
    return out


print(code(10), code(63), code(3843))  # 0A 11 zz
print(merge("abac"), merge("abacd"))  # a b c ; a b d c
print(pool(["0102", "0102", "0201"], [[1, 0], [2, 3], [0, 0]]))  # {'0102': [3, 3]}
print(pool(["A1", "B1", "B1", "A1", "C1"], [[1, 0], [0, 0], [0, 2], [4, 0], [0, 5]]))
