# Reference values for tests/resemblance/beals_test.cpp where vegan has no
# twin, worked out with numpy from the definition of the smoothing:
#  - mode 2 with row normalisation (the fuzzy-weighted Z): M[a][b] = sum_s
#    x_sa x_sb, rows scaled to unit sum; S = P M (with the target), or
#    S[i][k] = sum_j P[i][j] / (1 - P[i][k]) * g(M[j][k]), M[k][k] = 0 and
#    g(m) = m / (1 - m) (without it; 0 when P[i][k] = 1);
#  - missing cells (NaN here): left out of M's sums, of the row totals of P
#    and of every term; a missing P[i][k] gets the divisor 1.
# Run: /usr/bin/python3 resemblance2_beals.py > resemblance2_beals_py.out
import numpy as np

np.set_printoptions(precision=12, linewidth=150)
x = np.array([[3, 0, 1, 2, 0, 5], [0, 2, 4, 0, 1, 1], [1, 1, 0, 3, 0, 0], [2, 0, 2, 1, 4, 0]], float)


def conditional(x, mode, flag):
    n, p = x.shape
    m = np.zeros((p, p))
    for s in range(n):
        for a in range(p):
            for b in range(p):
                xa, xb = x[s, a], x[s, b]
                if np.isnan(xa) or np.isnan(xb):
                    continue
                if mode == 0 and xa > 0 and xb > 0:
                    m[a, b] += 1
                elif mode == 1 and xb > 0:
                    m[a, b] += xa
                elif mode == 2:
                    m[a, b] += xa * xb
    if mode != 2:
        for a in range(p):
            if m[a, a] > 0:
                for b in range(p):
                    if b != a:
                        m[a, b] /= m[a, a]
            m[a, a] = 1
    if flag:
        t = m.sum(axis=1)
        t[t == 0] = 1
        m = m / t[:, None]
    return m


def smooth(x, include, mode, flag):
    m = conditional(x, mode, flag)
    t = np.nansum(x, axis=1)
    t[t == 0] = 1
    p = x / t[:, None]
    n, q = x.shape
    s = np.zeros((n, q))
    if include:
        for i in range(n):
            for k in range(q):
                s[i, k] = sum(p[i, j] * m[j, k] for j in range(q) if not np.isnan(p[i, j]))
        return s
    np.fill_diagonal(m, 0)
    g = m / (1 - m) if flag else m
    for i in range(n):
        for k in range(q):
            if p[i, k] == 1:
                continue
            div = 1.0 if np.isnan(p[i, k]) else 1 - p[i, k]
            s[i, k] = sum(p[i, j] / div * g[j, k] for j in range(q) if not np.isnan(p[i, j]))
    return s


print("mode 2, flag true, include: by rows")
print(smooth(x, True, 2, True))
print("mode 2, flag true, exclude: by rows")
print(smooth(x, False, 2, True))
xm = x.copy()
xm[1, 2] = np.nan
print("x[1][2] missing, mode 1, flag false, include: by rows")
print(smooth(xm, True, 1, False))
print("x[1][2] missing, mode 1, flag false, exclude: by rows")
print(smooth(xm, False, 1, False))
