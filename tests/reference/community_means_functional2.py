"""Observed statistics of the joint test on the missing-value blocks of
functional2_fixture.txt (B_mv, E_mv) with the RV coefficient and the
Procrustes correlation, T being the community-weighted means over the OTUs
with a value (functional2_replay.community_means). A numpy port of
case_config of functional2_observed.R, checked against its values of the
complete blocks (rv_complete, procrustes_complete) before the missing ones
are computed. Copied into tests/functional/joint_permutation_test.cpp.

Coefficients centre each column over its present cells, missing cells
contributing nothing; the partials take the residuals of the regression of
each column (on its present rows) on the first k principal components of
the standardised controls, k = min(axes kept, floor((n - 2) / 2)).

Run: /usr/bin/python3 tests/reference/community_means_functional2.py
"""
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from functional2_replay import community_means, read_fixture  # noqa: E402

NAMES = ["XE", "TE", "XE.T", "RE", "XE.TR", "TY", "TZ", "XY", "XZ", "XY.T", "XZ.T",
         "BF", "FE", "PE", "PT", "PX", "PX.T", "TE.P", "XE.P", "XE.TP", "PE.T", "PE.X"]


def na(M):
    M = np.array(M, dtype=float)
    M[M == -999] = np.nan
    return M


def centre(M):
    M = M - np.nanmean(M, axis=0)
    return np.where(np.isnan(M), 0.0, M)


def rv(A, B):
    A, B = centre(A), centre(B)
    return np.sum((A.T @ B) ** 2) / np.sqrt(np.sum((A.T @ A) ** 2) * np.sum((B.T @ B) ** 2))


def procrustes(A, B):
    n = A.shape[0]
    A, B = centre(A), centre(B)
    A = A / np.sqrt(np.sum(A ** 2) / (n - 1))
    B = B / np.sqrt(np.sum(B ** 2) / (n - 1))
    return np.sum(np.linalg.svd(A.T @ B / (n - 1), compute_uv=False))


def residuals_pc(A, C):
    n = A.shape[0]
    Cs = (C - C.mean(axis=0)) / C.std(axis=0, ddof=1)
    u, d, vt = np.linalg.svd(Cs, full_matrices=False)
    ev = d ** 2 / (n - 1)
    kept = int(np.sum(ev > 1e-8 * np.sum(ev[ev > 0])))
    k = min(kept, (n - 2) // 2)
    if k < 1:
        return A - np.nanmean(A, axis=0)
    S = Cs @ vt[:k].T
    out = np.full(A.shape, np.nan)
    for c in range(A.shape[1]):
        ok = ~np.isnan(A[:, c])
        X = np.hstack([np.ones((ok.sum(), 1)), S[ok]])
        coef, *_ = np.linalg.lstsq(X, A[ok, c], rcond=None)
        out[ok, c] = A[ok, c] - X @ coef
    return out


def rao(W, d):
    p = W / W.sum(axis=1, keepdims=True)
    return np.array([p[i] @ d @ p[i] for i in range(W.shape[0])])


def former_means(W, B):
    W1 = W / W.sum(axis=1, keepdims=True)
    T = W1 @ np.where(B == -999, 0.0, B)
    norms = np.sqrt(np.sum(T * T, axis=0))
    norms[norms == 0] = 1
    return T / norms


def case(fx, measure, missing, means):
    B = fx["B_mv" if missing else "B"].astype(np.float32).astype(np.float64)
    E = na(fx["E_mv" if missing else "E"])
    W, U, Q, Y, Z = fx["W"], fx["U"], fx["Q"], fx["Y"], fx["Z"]
    Sb, Sf = fx["Sb"], fx["Sf"]
    Tm = na(means(W, B))
    X, P = W @ U, W @ Q
    R = (1 / (1 - rao(W, np.sqrt(1 - Sb)))).reshape(-1, 1)
    Rf = (1 / (1 - rao(W, Sf))).reshape(-1, 1)
    Bn = na(B)
    Bn = Bn / np.sqrt(np.nansum(Bn ** 2, axis=0))
    cf = rv if measure == 3 else procrustes

    def pm(A, B_, C):
        return cf(residuals_pc(A, C), residuals_pc(B_, C))

    v = dict(XE=cf(X, E), TE=cf(Tm, E), **{"XE.T": pm(X, E, Tm)}, RE=cf(R, E),
             **{"XE.TR": pm(X, E, np.hstack([Tm, R]))}, TY=cf(Tm, Y), TZ=cf(Tm, Z), XY=cf(X, Y), XZ=cf(X, Z),
             **{"XY.T": pm(X, Y, Tm), "XZ.T": pm(X, Z, Tm)}, BF=cf(Bn, fx["phylVar"]), FE=cf(Rf, E),
             PE=cf(E, P), PT=cf(Tm, P), PX=cf(X, P),
             **{"PX.T": pm(P, X, Tm), "TE.P": pm(Tm, E, P), "XE.P": pm(X, E, P),
                "XE.TP": pm(X, E, np.hstack([Tm, P])), "PE.T": pm(P, E, Tm), "PE.X": pm(P, E, X)})
    return [v[s] for s in NAMES], Tm


fx = read_fixture()
# The port against R on the complete blocks (functional2_observed.R).
rv_complete = [0.2886023043, 0.3229027792, 0.2764321731, 0.3686873815, 0.3995301678, 0.3397600091,
               0.3257152858, 0.4286443431, 0.7265789814, 0.6051358833, 0.8601486059, 0.1613903567,
               0.3269105527, 0.3467016311, 0.1858615112, 0.3809673387, 0.2723126747, 0.7409165928,
               0.4015891211, 0.3127564537, 0.5472521886, 0.5424808519]
got, _ = case(fx, 3, False, former_means)
assert max(abs(a - b) for a, b in zip(got, rv_complete)) < 1e-6, got
rv_missing_former = [0.2854576765, 0.3855650006, 0.193209668, 0.3679244697, 0.1285693092, 0.2991642966,
                     0.367191339, 0.4286443431, 0.7265789814, 0.6122788033, 0.8430205323, 0.1679741505,
                     0.342469363, 0.3308189635, 0.1618124819, 0.3809673387, 0.346739084, 0.2182176166,
                     0.8418372096, 0.5981742297, 0.5867381813, 0.4298995631]
got, _ = case(fx, 3, True, former_means)
assert max(abs(a - b) for a, b in zip(got, rv_missing_former)) < 1e-6, got

for name, measure in (("rv_missing", 3), ("procrustes_missing", 2)):
    values, Tm = case(fx, measure, True, community_means)
    print(name)
    for s, v in zip(NAMES, values):
        print("  %-6s %.10g" % (s, v))
print("T row 1 of the missing blocks:", " ".join("%.10g" % v for v in Tm[0]))
