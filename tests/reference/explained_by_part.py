#!/usr/bin/python3
"""Independent values for tests/resemblance/explained_by_part_test.cpp: the
partials where no part of the controls explains a side, so that the rule of
an explained side leaves them their value.

1. A Mantel-type second-order partial r(xy.zw) from four vectors (as
   correlations), through the inverse of their correlation matrix:
   -P[0,1] / sqrt(P[0,0] P[1,1]).
2. RV and Procrustes partials of A and B on two nearly collinear controls
   (T and R = T + 4.5e-5 noise, a correlation within 1e-9 of 1): residuals on
   the principal components of the controls' correlation matrix whose
   eigenvalue exceeds 1e-8 of the sum (at most trunc((n - 2) / 2)), then
   RV = tr(SA SB) / sqrt(tr(SA^2) tr(SB^2)) of the residual Gram matrices,
   and Procrustes = sum of the singular values of A'B / (n - 1) after each
   side is scaled to unit variance (sum of squares n - 1).
The data are the closed forms of the C++ test (no random generator)."""
import numpy as np

np.set_printoptions(precision=17)


def data(n):
    i = np.arange(n, dtype=float)
    t = np.sin(1.3 * i) + 0.1 * i
    noise = np.cos(2.7 * i + 0.4)
    r = t + 4.5e-5 * noise
    a = np.column_stack([np.cos(0.9 * i) + 0.2 * t, np.sin(0.4 * i + 1.0)])
    b = np.column_stack([np.cos(1.7 * i + 0.3), 0.5 * t + np.sin(2.1 * i), np.cos(0.2 * i) ** 2])
    return t, r, a, b


def residuals(m, controls, factor=2.0):
    n = m.shape[0]
    c = controls - controls.mean(axis=0)
    c = c / np.sqrt((c ** 2).sum(axis=0))
    corr = c.T @ c
    w, v = np.linalg.eigh(corr)
    order = np.argsort(w)[::-1]
    w, v = w[order], v[:, order]
    positive = w[w > 0].sum()
    keep = int(((w / positive) > 1e-8).sum())
    keep = min(keep, int((n - 2) / factor))
    s = c @ v[:, :keep]
    x = np.column_stack([np.ones(n), s])
    beta, *_ = np.linalg.lstsq(x, m, rcond=None)
    return m - x @ beta, keep


def rv(a, b):
    a = a - a.mean(axis=0)
    b = b - b.mean(axis=0)
    sa, sb = a @ a.T, b @ b.T
    return np.trace(sa @ sb) / np.sqrt(np.trace(sa @ sa) * np.trace(sb @ sb))


def procrustes(a, b):
    n = a.shape[0]
    a = a - a.mean(axis=0)
    b = b - b.mean(axis=0)
    a = a / np.sqrt((a ** 2).sum() / (n - 1))
    b = b / np.sqrt((b ** 2).sum() / (n - 1))
    return np.linalg.svd(a.T @ b / (n - 1), compute_uv=False).sum()


def main():
    n = 12
    t, r, a, b = data(n)
    # 1. r(xy.zw): x = a[:, 0], y = b[:, 1], z = t, w = r + a tenth of b[:, 0]
    x, y, z, w = a[:, 0], b[:, 1], t, r + 0.1 * b[:, 0]
    m = np.corrcoef(np.vstack([x, y, z, w]))
    p = np.linalg.inv(m)
    print("correlations xy xz yz xw yw zw:")
    print(repr([m[0, 1], m[0, 2], m[1, 2], m[0, 3], m[1, 3], m[2, 3]]))
    print("r(xy.zw) = %.17g" % (-p[0, 1] / np.sqrt(p[0, 0] * p[1, 1])))
    # 2. nearly collinear controls
    controls = np.column_stack([t, r])
    print("1 - r(TR) = %.3g" % (1 - np.corrcoef(t, r)[0, 1]))
    ra, keep = residuals(a, controls)
    rb, _ = residuals(b, controls)
    print("components kept: %d" % keep)
    print("RV r(AB.TR) = %.17g" % rv(ra, rb))
    print("Procrustes r(AB.TR) = %.17g" % procrustes(ra, rb))


main()
