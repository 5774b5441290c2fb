# The stepwise assembly-rules ranking on one binary trait b = (1, 0, 1, 0)
# over four communities of equal totals (6): T = W b, scaled to unit length,
# and X = W U with the two crisp types of b, X = (W b, 6 - W b). DX is then
# proportional to DT: r(XT) = 1, which the search takes as 0.999999 (in
# single precision); r(TE) and r(XE) are Mantel correlations (Pearson over
# the pairs of Euclidean distances) rounded to single precision, the
# criterion r(XE.T) the partial correlation in double, 0 when r(TE) is 1.
# E = (1, 2, 4, 5) and E = T itself (r(TE) = 1).
import numpy as np

W = np.array([[3, 1, 1, 1], [1, 3, 0, 2], [0, 2, 4, 0], [2, 0, 1, 3]], float)
b = np.array([1, 0, 1, 0], float)
T = W @ b
X = np.column_stack([W @ b, W @ (1 - b)])


def dist(M):
    M = M.reshape(len(M), -1)
    n = len(M)
    return np.array([np.sqrt(((M[i] - M[j]) ** 2).sum()) for i in range(n) for j in range(i + 1, n)])


def r(a, c):
    return np.corrcoef(a, c)[0, 1]


for E in ([1, 2, 4, 5], list(T)):
    DE, DT, DX = dist(np.array(E, float)), dist(T / np.sqrt((T ** 2).sum())), dist(X)
    rTE, rXE, rXT = np.float32(r(DE, DT)), np.float32(r(DE, DX)), np.float32(r(DT, DX))
    if rXT == np.float32(1):
        rXT = np.float32(0.999999)
    te, xe, xt = float(rTE), float(rXE), float(rXT)
    value = 0.0 if abs(abs(te) - 1) < 1e-9 else (xe - xt * te) / (np.sqrt(1 - te * te) * np.sqrt(1 - xt * xt))
    print("E", E, "r(TE) %.6g r(XE) %.6g r(XT) %.6g r(XE.T) %.9g" % (te, xe, xt, value))
