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
3. Few objects (n = 8): T of 3 columns and R of 1, whose pooled components
   the limit trunc((n - 2) / 2) = 3 cuts to 3 of 4. A side that T alone
   explains (A = combinations of T's columns) or R alone (2 R + 1) keeps a
   large share of its sum of squares on the 3 components (far above the
   1e-6 below which each control used to be tried alone), and the
   coefficient of those residuals is what the partial gave; on its own
   control's components it keeps nothing (rounding), so its partial is 0.
   A side that no part explains keeps the value of the pipeline.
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



def few_objects(n):
    i = np.arange(n, dtype=float)
    t = np.column_stack([np.sin(1.3 * i) + 0.1 * i, np.cos(0.7 * i + 0.2), 0.5 * np.sin(2.3 * i + 1.1) + 0.05 * i * i])
    r = (np.cos(1.9 * i) + 0.3 * np.sin(0.5 * i)).reshape(n, 1)
    a = np.column_stack([2 * t[:, 0] - t[:, 1] + 0.5 * t[:, 2] + 1, t[:, 1] + 3 * t[:, 2]])
    c = np.column_stack([np.cos(0.9 * i) + 0.2 * t[:, 0], np.sin(0.4 * i + 1.0)])
    b = np.column_stack([np.cos(1.7 * i + 0.3), 0.5 * t[:, 0] + np.sin(2.1 * i), np.cos(0.2 * i) ** 2])
    return t, r, a, c, b


def share(m, controls):
    res, keep = residuals(m, controls)
    centred = m - m.mean(axis=0)
    return (res ** 2).sum() / (centred ** 2).sum(), keep


def section3():
    n = 8
    t, r, a, c, b = few_objects(n)
    tr = np.column_stack([t, r])
    s = 2 * r + 1
    print("3. n = 8, T of 3 columns and R")
    for name, side in (("A (T explains)", a), ("2R + 1 (R explains)", s)):
        pooled, keep = share(side, tr)
        by_t, _ = share(side, t)
        by_r, _ = share(side, r)
        print("%s: components of T and R kept %d; residual share on them %.6g, on T alone %.3g, on R alone %.3g"
              % (name, keep, pooled, by_t, by_r))
        ra, _ = residuals(side, tr)
        rb, _ = residuals(b, tr)
        print("  coefficient of the residuals on the 3 components (no longer the partial): RV %.17g Procrustes %.17g"
              % (rv(ra, rb), procrustes(ra, rb)))
    rc, _ = residuals(c, tr)
    rb, _ = residuals(b, tr)
    print("no part explains C: RV r(CB.TR) = %.17g" % rv(rc, rb))
    print("no part explains C: Procrustes r(CB.TR) = %.17g" % procrustes(rc, rb))


main()
section3()
