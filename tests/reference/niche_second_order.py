#!/usr/bin/python3
"""Six correlations among X, E, T and P where T and P together explain one
side almost wholly, for K's ro(XE.PT) (criteria 14 and 15).

r(PT) 0.3309, r(PX) 0.7494, r(PE) 0.2255 and r(TE) 0.6047 (rows "x ...") or
r(XT) 0.8 (row "e explained") as given; the remaining correlation of
the explained side with T is the root near them of
  1 - R^2 = 1 - (r(ST)^2 + r(PS)^2 - 2 r(ST) r(PS) r(PT)) / (1 - r(PT)^2),
S the side, at the 1 - R^2 of the row. r(XE) is then set so that the partial
r(XE.PT) of the correlations is `rho`:
  r(XE) = a' C^-1 b + rho sqrt((1 - a' C^-1 a) (1 - b' C^-1 b)),
a = (r(XT), r(PX)), b = (r(TE), r(PE)), C the correlation matrix of T and P.
The partial is checked independently through the inverse Q of the 4 x 4
correlation matrix of (X, E, T, P): -Q[0][1] / sqrt(Q[0][0] Q[1][1]).
At 1 - R^2 = 1e-9 the side is explained by T and P together (their rule
gives 0 within the double tolerance 1e-9 of a correlation, 1 - R^2 up to
2e-9); at 1e-6 it is not, and the value is the partial.

Everything at 60 digits (Python's decimal), printed at 25.

Run from the repository root:
  /usr/bin/python3 tests/reference/niche_second_order.py > tests/reference/niche_second_order.out
"""
from decimal import Decimal as D, getcontext

getcontext().prec = 60


def solve_side(r_ps, r_pt, one_minus_r2, near):
    # r(ST) with the given 1 - R^2 of S on T and P, the root nearest `near`.
    root = ((1 - r_pt * r_pt) * (1 - one_minus_r2 - r_ps * r_ps)).sqrt()
    roots = [r_ps * r_pt + root, r_ps * r_pt - root]
    return min(roots, key=lambda r: abs(r - near))


def quad(u, v, r_pt):
    # u' C^-1 v for C = [[1, r_pt], [r_pt, 1]].
    det = 1 - r_pt * r_pt
    return (u[0] * v[0] + u[1] * v[1] - r_pt * (u[0] * v[1] + u[1] * v[0])) / det


def inverse(m):
    n = len(m)
    a = [row[:] + [D(1) if i == j else D(0) for j in range(n)] for i, row in enumerate(m)]
    for c in range(n):
        p = max(range(c, n), key=lambda r: abs(a[r][c]))
        a[c], a[p] = a[p], a[c]
        piv = a[c][c]
        a[c] = [x / piv for x in a[c]]
        for r in range(n):
            if r != c:
                f = a[r][c]
                a[r] = [x - f * y for x, y in zip(a[r], a[c])]
    return [row[n:] for row in a]


def row(name, explained, one_minus_r2, rho):
    r_pt, r_px, r_pe = D("0.3309"), D("0.7494"), D("0.2255")
    if explained == "x":
        r_te = D("0.6047")
        r_xt = solve_side(r_px, r_pt, one_minus_r2, D("0.8728"))
    else:
        r_xt = D("0.8")
        r_te = solve_side(r_pe, r_pt, one_minus_r2, D("0.6047"))
    a, b = (r_xt, r_px), (r_te, r_pe)
    r_xe = quad(a, b, r_pt) + rho * ((1 - quad(a, a, r_pt)) * (1 - quad(b, b, r_pt))).sqrt()
    # X, E, T, P.
    m = [[D(1), r_xe, r_xt, r_px], [r_xe, D(1), r_te, r_pe], [r_xt, r_te, D(1), r_pt], [r_px, r_pe, r_pt, D(1)]]
    q = inverse(m)
    partial = -q[0][1] / (q[0][0] * q[1][1]).sqrt()
    assert abs(partial - rho) < D("1e-40")
    side = (r_xt, r_px) if explained == "x" else (r_te, r_pe)
    assert abs(1 - quad(side, side, r_pt) - one_minus_r2) < D("1e-40")
    out = [name]
    for key, v in [("rPT", r_pt), ("rPX", r_px), ("rXT", r_xt), ("rXE", r_xe), ("rTE", r_te), ("rPE", r_pe),
                   ("oneMinusR2", one_minus_r2), ("partial", partial)]:
        out.append("  %s %s" % (key, format(+v, ".25g")))
    return out


lines = []
lines += row("x explained", "x", D("1e-9"), D("-0.0373142"))
lines += row("e explained", "e", D("1e-9"), D("0.25"))
lines += row("x near explained", "x", D("1e-6"), D("-0.0373142"))
print("\n".join(lines))
