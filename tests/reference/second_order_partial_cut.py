#!/usr/bin/python3
"""A second-order partial r(xy.zw) whose x lies near z, but farther than the
double tolerance: 1 - r(xz) = 4.8e-8, between 1e-9 (the double cut) and 1e-6
(the float one). x is not explained by z, so the partial keeps its value.

Twelve observations in closed form; z = x + 3.3e-4 u with u a second series.
The six correlations and the partial are computed at 50 digits (mpmath):
the partial through the inverse P of the 4 x 4 correlation matrix of
(x, y, z, w), -P[0,1] / sqrt(P[0,0] P[1,1]), independent of the chain of
first-order partials the code uses.

Run from the repository root:
  /usr/bin/python3 tests/reference/second_order_partial_cut.py > tests/reference/second_order_partial_cut.out
"""
import mpmath as mp

mp.mp.dps = 50
N = 12


def series(f):
    return [f(mp.mpf(i)) for i in range(N)]


x = series(lambda i: mp.sin(mp.mpf("1.3") * i) + mp.mpf("0.1") * i)
u = series(lambda i: mp.cos(mp.mpf("2.7") * i + mp.mpf("0.4")))
z = [a + mp.mpf("3.3e-4") * b for a, b in zip(x, u)]
w = series(lambda i: mp.cos(mp.mpf("0.9") * i) + mp.mpf("0.2") * mp.sin(mp.mpf("1.3") * i))
y = [mp.sin(mp.mpf("0.4") * i + 1) + mp.mpf("0.3") * a + mp.mpf("-0.04") * b
     for i, a, b in zip(range(N), x, u)]


def corr(a, b):
    ma, mb = sum(a) / N, sum(b) / N
    sab = sum((p - ma) * (q - mb) for p, q in zip(a, b))
    saa = sum((p - ma) ** 2 for p in a)
    sbb = sum((q - mb) ** 2 for q in b)
    return sab / mp.sqrt(saa * sbb)


v = [x, y, z, w]
R = mp.matrix(4, 4)
for a in range(4):
    for b in range(4):
        R[a, b] = corr(v[a], v[b])
P = R ** -1
partial = -P[0, 1] / mp.sqrt(P[0, 0] * P[1, 1])

print("second-order partial, x near z")
for name, (a, b) in [("rxy", (0, 1)), ("rxz", (0, 2)), ("ryz", (1, 2)), ("rxw", (0, 3)), ("ryw", (1, 3)),
                     ("rzw", (2, 3))]:
    print("  %s %s" % (name, mp.nstr(R[a, b], 20)))
print("  one_minus_rxz %s" % mp.nstr(1 - R[0, 2], 6))
print("  rxy.zw %s" % mp.nstr(partial, 17))
