# Reference values of H when a community is left without any OTU: the
# example data with Height missing for species 1, 3, 6, 7, 8 and 9, Height
# alone. Those six species cannot be typed and leave the run; plot P1 holds
# none of the others, so it has no composition, no Rao entropy and no T, and
# every statistic is taken over the 7 other plots (21 pairs) alone.
#
# Types by species; W to unit totals (P, each plot's relative cover over the
# six kept species). X = P U: crisp, U = I; fuzzy, U = S with rows to unit
# sum, S the Gower similarity of the kept species on Height
# (1 - |h_k - h_l| / range). R = 1 / (1 - Q), Q the Rao entropy of P with
# d = sqrt(1 - S) (the default square-root option). T: the
# abundance-weighted mean Height of each plot, the column to unit length
# over the plots with a value. Mantel: DT, DX Euclidean, DR = |R_i - R_j|,
# DE Euclidean on E: "same" E as given (one unit), "different" E centred and
# each column to unit sum of squares over the 7 plots kept (P1 takes no part). Partials: r(XE.T)
# and r(XE.TR) (the partial of r(XE.R) on r(XT.R) and r(TE.R)). RV: the
# RV coefficient of the 7 plots' rows, each matrix centred over them; its
# partials the RV of the residuals of X and E on the controls (T; T and R)
# by least squares with an intercept (with 7 plots the principal components
# kept, at most (7 - 2) / 2 of them, span the one or two controls).
#
# Run from the repository root:
#   /usr/bin/python3 tests/reference/emptied_communities.py
# It writes tests/reference/emptied_communities.out.
import numpy as np


def read_matrix(path, rows):
    out = []
    with open(path) as f:
        for line in f:
            if len(out) == rows:
                break
            out.append([float(v) for v in line.split()])
    return np.array(out)


B = read_matrix("examples/grassland_B.txt", 12)
W = read_matrix("examples/grassland_W.txt", 12).T  # plots x species
E = read_matrix("examples/grassland_E.txt", 8)
height = B[:, 1].copy()
missing = [0, 2, 5, 6, 7, 8]  # species 1 3 6 7 8 9
kept = [k for k in range(12) if k not in missing]
plots = [i for i in range(8) if W[i, kept].sum() > 0]
assert plots == list(range(1, 8))

h = height[kept]
S = 1 - np.abs(h[:, None] - h[None, :]) / (h.max() - h.min())
Wk = W[np.ix_(plots, kept)]
U = {"crisp": np.eye(len(kept)), "fuzzy": S / S.sum(axis=1, keepdims=True)}
P = Wk / Wk.sum(axis=1, keepdims=True)
Q = np.einsum("ik,il,kl->i", P, P, np.sqrt(1 - S))
R = 1 / (1 - Q)
T = (P @ h)[:, None]
T = T / np.sqrt(np.sum(T ** 2))
Es = E[plots] - E[plots].mean(axis=0)
Es = Es / np.sqrt(np.sum(Es ** 2, axis=0))
Eof = {"same": E[plots], "different": Es}

pairs = [(a, b) for a in range(len(plots)) for b in range(a + 1, len(plots))]


def dist(M):
    M = np.atleast_2d(M.T).T
    return np.array([np.sqrt(np.sum((M[a] - M[b]) ** 2)) for a, b in pairs])


def r(x, y):
    return float(np.corrcoef(x, y)[0, 1])


def partial(xy, xz, yz):
    return (xy - xz * yz) / np.sqrt((1 - xz ** 2) * (1 - yz ** 2))


def rv(A, B):
    A = np.atleast_2d(A.T).T - np.atleast_2d(A.T).T.mean(axis=0)
    B = np.atleast_2d(B.T).T - np.atleast_2d(B.T).T.mean(axis=0)
    return float(np.sum((A.T @ B) ** 2) / np.sqrt(np.sum((A.T @ A) ** 2) * np.sum((B.T @ B) ** 2)))


def residuals(A, C):
    D = np.hstack([np.ones((A.shape[0], 1)), C])
    coef, *_ = np.linalg.lstsq(D, A, rcond=None)
    return A - D @ coef


out = open("tests/reference/emptied_communities.out", "w")
for units in ("same", "different"):
    for kind in ("fuzzy", "crisp"):
        X = P @ U[kind]
        DT, DX, DE, DR = dist(T), dist(X), dist(Eof[units]), dist(R)
        te, xe, xt = r(DT, DE), r(DX, DE), r(DX, DT)
        re, xr, tr = r(DR, DE), r(DX, DR), r(DT, DR)
        xe_r, te_r, xt_r = partial(xe, xr, re), partial(te, tr, re), partial(xt, xr, tr)
        out.write("examples, Height of species 1 3 6 7 8 9 missing, Height alone, E %s units, %s, Mantel\n"
                  % (units, kind))
        out.write("  pairs %d\n" % len(pairs))
        out.write("  TE %.10g\n  XE %.10g\n  XE.T %.10g\n  RE %.10g\n  XE.TR %.10g\n"
                  % (te, xe, partial(xe, xt, te), re, partial(xe_r, xt_r, te_r)))
        out.write("examples, Height of species 1 3 6 7 8 9 missing, Height alone, E %s units, %s, RV\n"
                  % (units, kind))
        out.write("  communities %d\n" % len(plots))
        out.write("  TE %.10g\n  XE %.10g\n  RE %.10g\n"
                  % (rv(T, Eof[units]), rv(X, Eof[units]), rv(R, Eof[units])))
        TR = np.hstack([T, R[:, None]])
        out.write("  XE.T %.10g\n  XE.TR %.10g\n"
                  % (rv(residuals(X, T), residuals(Eof[units], T)),
                     rv(residuals(X, TR), residuals(Eof[units], TR))))
out.close()
