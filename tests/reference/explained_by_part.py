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
4. The whole span, whatever the limit on the components (n = 8, the limit
   3): a side in the span of T and R (4 columns) but not on their 3
   components, one in the span of 6 columns, and the residual shares that
   make them explained (0, no reference needed); a side just outside the
   span of T and R (its residual sum of squares on it 1e-6 of its centred
   sum of squares: k, the scale of the direction added, printed) keeps the
   coefficient of its residuals on the 3 components; so do a side of 7
   columns' span (rank n - 1: every side lies in it), a side in the span of
   T and Q = (R, C, D) together (7 columns) but in neither alone, and a
   side with -999 cells on 5 rows (4 directions plus the intercept fit any
   5 values), whose residuals leave the missing cells out of the
   coefficient (centred over the present cells, missing cells 0).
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


def fit(m, x):
    """Residuals of each column of m on [1, x] over its present rows (nan
    marks a missing cell, which stays nan)."""
    out = np.full(m.shape, np.nan)
    for j in range(m.shape[1]):
        rows = ~np.isnan(m[:, j])
        design = np.column_stack([np.ones(rows.sum()), x[rows]])
        beta, *_ = np.linalg.lstsq(design, m[rows, j], rcond=None)
        out[rows, j] = m[rows, j] - design @ beta
    return out


def capped_scores(controls, factor=2.0):
    n = controls.shape[0]
    c = controls - controls.mean(axis=0)
    c = c / np.sqrt((c ** 2).sum(axis=0))
    w, v = np.linalg.eigh(c.T @ c)
    order = np.argsort(w)[::-1]
    w, v = w[order], v[:, order]
    keep = min(int(((w / w[w > 0].sum()) > 1e-8).sum()), int((n - 2) / factor))
    return c @ v[:, :keep], keep


def centred_present(m):
    out = np.zeros(m.shape)
    for j in range(m.shape[1]):
        rows = ~np.isnan(m[:, j])
        out[rows, j] = m[rows, j] - m[rows, j].mean()
    return out


def coefficients(side, other, controls):
    s, _ = capped_scores(controls)
    a, b = centred_present(fit(side, s)), centred_present(fit(other, s))
    sa, sb = a @ a.T, b @ b.T
    rv_value = np.trace(sa @ sb) / np.sqrt(np.trace(sa @ sa) * np.trace(sb @ sb))
    pr_value = np.linalg.svd(a.T @ b, compute_uv=False).sum() / np.sqrt((a ** 2).sum() * (b ** 2).sum())
    return rv_value, pr_value


def shares(side, controls):
    s, keep = capped_scores(controls)
    centred = (centred_present(side) ** 2).sum()
    return np.nansum(fit(side, s) ** 2) / centred, np.nansum(fit(side, controls) ** 2) / centred, keep


def section4():
    n = 8
    i = np.arange(n, dtype=float)
    t, r, a, c, b = few_objects(n)
    r = r[:, 0]
    d = np.cos(2.5 * i + 0.3) * (1 + 0.1 * i)
    tr = np.column_stack([t, r])
    side = np.column_stack([2 * t[:, 0] - t[:, 1] + 0.5 * t[:, 2] + 1.5 * r + 1, t[:, 1] - 2 * r])
    print("4. n = 8, the whole span")
    capped, whole, keep = shares(side, tr)
    print("S in the span of T and R: components kept %d, residual share on them %.3g, on the span %.3g"
          % (keep, capped, whole))
    print("  coefficient of the residuals on the 3 components (no longer the partial): RV %.17g Procrustes %.17g"
          % coefficients(side, b, tr))
    six = np.column_stack([t, r, c])
    side6 = np.column_stack([3 * t[:, 0] - c[:, 0] + 2 * c[:, 1] - r, c[:, 1] + 0.5 * t[:, 2]])
    capped, whole, keep = shares(side6, six)
    print("S6 in the span of T, R and C (6 columns): components kept %d, residual share on them %.3g, on the span %.3g"
          % (keep, capped, whole))
    # Just outside: S + k W, W's residuals on the span 1e-6 of the side's sum.
    w = np.column_stack([np.cos(2.9 * i + 0.7), np.sin(3.1 * i) + 0.2 * i])
    v = fit(w, tr)
    sc, wc = side - side.mean(axis=0), w - w.mean(axis=0)
    q = 1e-6
    qa, qb, qc = (v ** 2).sum() - q * (wc ** 2).sum(), -2 * q * (sc * wc).sum(), -q * (sc ** 2).sum()
    k = (-qb + np.sqrt(qb * qb - 4 * qa * qc)) / (2 * qa)
    outside = side + k * w
    capped, whole, keep = shares(outside, tr)
    print("k = %.17g: residual share on the components %.6g, on the span %.6g" % (k, capped, whole))
    print("  S + k W: RV %.17g Procrustes %.17g" % coefficients(outside, b, tr))
    seven = np.column_stack([t, r, c, d])
    capped, whole, keep = shares(side, seven)
    print("7 columns (T, R, C, D): components kept %d; S's residual share on them %.6g, on the span %.3g"
          % (keep, capped, whole))
    print("  S: RV %.17g Procrustes %.17g" % coefficients(side, b, seven))
    print("controls T and Q = (R, C, D): A on T alone %.3g; S on T alone %.6g, on Q alone %.6g"
          % (shares(a, t)[1], shares(side, t)[1], shares(side, seven[:, 3:])[1]))
    print("  S: RV %.17g Procrustes %.17g" % coefficients(side, b, seven))
    g = (np.cos(1.1 * i + 0.5) + 0.3 * i).reshape(n, 1)
    g[[1, 4, 6], 0] = np.nan
    capped, whole, keep = shares(g, tr)
    print("G (-999 in rows 1, 4, 6): residual share on the components %.6g, on the span %.3g" % (capped, whole))
    print("  G: RV %.17g Procrustes %.17g" % coefficients(g, b, tr))


main()
section3()
section4()
