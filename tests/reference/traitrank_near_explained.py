# Reference values of K's criteria 9, r(XE.T), and 17, r(XE.TR), under the
# Mantel correlation where a side is near explained by T: the partials at 50
# digits (mpmath), which the functional analysis' r(XE.T) and r(XE.TR) equal
# too (tests/traitrank/near_explained_test.cpp).
#
# Data (every value an integer, exact in single precision; the test builds
# the same data by the same integer arithmetic): 8 OTUs, a binary trait b
# (1 for OTUs 1 to 4, class A; 0 for OTUs 5 to 8, class B), the user's
# types (1, 1, 2, 3, 2, 3, 4, 4), so that the fuzzy belonging mixes the
# classes: U of an OTU of class A is (1/2, 1/4, 1/4, 0), of class B
# (0, 1/4, 1/4, 1/2) (the mean similarity to the distinct members of each
# type, 1 within a class and 0 between, rows to unit sum). 12 communities,
# community c with total s_c = 2^20 + k d_c, a_c = p_c s_c // 16 of it in
# class A (spread over its four OTUs: a // 4 each, the first a % 4 one
# more) and the rest in class B. W is not brought to unit totals, so
#   X_c = a_c U_A + b_c U_B = s_c (U_B + t_c (U_A - U_B)),  t_c = a_c / s_c:
# X is T's exact function scaled by the totals, which spread it by a little
# (1 - r(XT) about proportional to k^2). T is t (its scaling does not change
# a correlation), R_c = 1 / (1 - 2 t_c (1 - t_c)) (Rao over d = 1 between
# classes, 0 within; the root of 0 and 1 is itself).
# DX, DT, DE Euclidean, DR = |R_i - R_j|; r the Pearson correlation over the
# 66 pairs; r(XE.T) the first-order partial, r(XE.TR) from the inverse of
# the correlation matrix of DX, DE, DT, DR.
#
# Design "x": E_c = d_c + v_c (E follows the totals, what T does not
# explain), k chosen so that 1 - r(XT) is nearest each target.
# Design "e": k = 20000 (X well apart from T) and
#   E_c = (2^22 a_c + s_c // 2) // s_c + m e_c,
# E following T, m chosen so that 1 - r(TE) is nearest each target.
#
# Run from the repository root:
#   /usr/bin/python3 tests/reference/traitrank_near_explained.py
# It writes tests/reference/traitrank_near_explained.out.
import mpmath as mp

mp.mp.dps = 50

N = 2**20
P = [2, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13, 4]
D = [3, -1, 4, 1, -5, 9, -2, 6, -5, 3, 5, -8]
V = [1, 0, -2, 1, 0, 2, -1, 0, 1, -2, 0, 1]
EPS = [2, -1, 0, 3, -2, 1, -3, 0, 2, -1, 1, -2]
C = 12
UA = [mp.mpf(1) / 2, mp.mpf(1) / 4, mp.mpf(1) / 4, mp.mpf(0)]
UB = [mp.mpf(0), mp.mpf(1) / 4, mp.mpf(1) / 4, mp.mpf(1) / 2]
K_E = 20000


def totals(k):
    s = [N + k * d for d in D]
    a = [p * t // 16 for p, t in zip(P, s)]
    return s, a


def pairs(f, n=C):
    return [f(i, j) for i in range(n) for j in range(i + 1, n)]


def corr(x, y):
    n = len(x)
    mx, my = mp.fsum(x) / n, mp.fsum(y) / n
    sxy = mp.fsum((u - mx) * (v - my) for u, v in zip(x, y))
    sxx = mp.fsum((u - mx) ** 2 for u in x)
    syy = mp.fsum((v - my) ** 2 for v in y)
    return sxy / mp.sqrt(sxx * syy)


def values(k, E):
    s, a = totals(k)
    t = [mp.mpf(ai) / si for ai, si in zip(a, s)]
    X = [[ai * ua + (si - ai) * ub for ua, ub in zip(UA, UB)] for ai, si in zip(a, s)]
    R = [1 / (1 - 2 * ti * (1 - ti)) for ti in t]
    DX = pairs(lambda i, j: mp.sqrt(mp.fsum((X[i][q] - X[j][q]) ** 2 for q in range(4))))
    DT = pairs(lambda i, j: abs(t[i] - t[j]))
    DE = pairs(lambda i, j: abs(mp.mpf(E[i]) - E[j]))
    DR = pairs(lambda i, j: abs(R[i] - R[j]))
    sides = [DX, DE, DT, DR]
    r = mp.matrix(4, 4)
    for p in range(4):
        for q in range(4):
            r[p, q] = corr(sides[p], sides[q])
    rXE, rXT, rTE = r[0, 1], r[0, 2], r[1, 2]
    if 1 - rXT < mp.mpf(10) ** -40:
        # X an exact function of T (k = 0): explained, both partials 0.
        xet = xetr = mp.mpf(0)
    else:
        xet = (rXE - rXT * rTE) / mp.sqrt((1 - rXT**2) * (1 - rTE**2))
        inv = r**-1
        xetr = -inv[0, 1] / mp.sqrt(inv[0, 0] * inv[1, 1])
    return {"one_minus_rXT": 1 - rXT, "one_minus_rTE": 1 - rTE, "rXE": rXE, "rXT": rXT, "rTE": rTE,
            "rXET": xet, "rXETR": xetr}


def design_x(k):
    return values(k, [d + v for d, v in zip(D, V)])


def design_e(m):
    s, a = totals(K_E)
    return values(K_E, [(2**22 * ai + si // 2) // si + m * e for ai, si, e in zip(a, s, EPS)])


def nearest(f, key, target, lo, hi):
    # 1 - r grows with the parameter (about as its square): bisect on it.
    while hi - lo > 1:
        mid = (lo + hi) // 2
        if f(mid)[key] < target:
            lo = mid
        else:
            hi = mid
    return min((lo, hi), key=lambda p: abs(mp.log(f(p)[key] / target)))


def block(out, title, param, v):
    out.append(title)
    out.append("  k %d" % param)
    for name in ("one_minus_rXT", "one_minus_rTE", "rXE", "rXT", "rTE", "rXET", "rXETR"):
        out.append("  %s %s" % (name, mp.nstr(v[name], 15, min_fixed=-5, max_fixed=0)))


if __name__ == "__main__":
    out = []
    for target in ("1e-5", "1e-6", "1e-7", "1e-8", "1e-9"):
        k = nearest(design_x, "one_minus_rXT", mp.mpf(target), 1, 200000)
        block(out, "design x " + target, k, design_x(k))
    block(out, "design x exact", 0, design_x(0))
    for target in ("1e-6", "1e-7", "1e-8", "1e-9"):
        m = nearest(design_e, "one_minus_rTE", mp.mpf(target), 1, 2000000)
        block(out, "design e " + target, m, design_e(m))
    with open("tests/reference/traitrank_near_explained.out", "w") as f:
        f.write("\n".join(out) + "\n")
    print("\n".join(out))
