// TEMPORARY stand-ins (see pending_dependencies.hpp).
#include "functional/pending_dependencies.hpp"

#include "base/arrays.hpp"
#include "base/missing.hpp"

void RangeStates(int nTraits, int nOTUs, float** B, const int* types, float* ranges) {
  for (int j = 0; j < nTraits; ++j) {
    if (types[j] != 3) continue;
    int present = 0;
    float lo = 0, hi = 0;
    for (int i = 0; i < nOTUs; ++i) {
      const float v = B[i][j];
      if (IsMissing(v) || v != v) continue;
      if (present == 0 || v < lo) lo = v;
      if (present == 0 || v > hi) hi = v;
      ++present;
    }
    ranges[j] = present >= 2 ? hi - lo : 0.0f;
  }
}

void BealsSmoothing(int nSites, int nSp, double** X, double** Xco, double** S, bool includeTarget, int mode,
                    bool flag) {
  OwnedMatrix<double> M(nSp, nSp), P(nSites, nSp);
  for (int s = 0; s < nSites; ++s) {
    for (int a = 0; a < nSp; ++a) {
      const double xa = Xco[s][a];
      if (IsMissing(xa)) continue;
      for (int b = 0; b < nSp; ++b) {
        const double xb = Xco[s][b];
        if (IsMissing(xb)) continue;
        if (mode == 0) M[a][b] += (xa > 0 && xb > 0) ? 1 : 0;
        if (mode == 1) M[a][b] += xb > 0 ? xa : 0;
        if (mode == 2) M[a][b] += xa * xb;
      }
    }
  }
  if (mode != 2) {
    for (int a = 0; a < nSp; ++a) {
      if (M[a][a] > 0) {
        for (int b = 0; b < nSp; ++b) {
          if (b != a) M[a][b] /= M[a][a];
        }
      }
      M[a][a] = 1;
    }
  }
  if (flag) {
    for (int a = 0; a < nSp; ++a) {
      double t = 0;
      for (int b = 0; b < nSp; ++b) t += M[a][b];
      if (t == 0) t = 1;
      for (int b = 0; b < nSp; ++b) M[a][b] /= t;
    }
  }
  for (int s = 0; s < nSites; ++s) {
    double t = 0;
    for (int k = 0; k < nSp; ++k) {
      if (!IsMissing(X[s][k])) t += X[s][k];
    }
    if (t == 0) t = 1;
    for (int k = 0; k < nSp; ++k) P[s][k] = IsMissing(X[s][k]) ? -999.0 : X[s][k] / t;
  }
  if (includeTarget) {
    for (int s = 0; s < nSites; ++s) {
      for (int k = 0; k < nSp; ++k) {
        double v = 0;
        for (int j = 0; j < nSp; ++j) {
          if (!IsMissing(P[s][j])) v += P[s][j] * M[j][k];
        }
        S[s][k] = v;
      }
    }
    return;
  }
  for (int k = 0; k < nSp; ++k) M[k][k] = 0;
  for (int s = 0; s < nSites; ++s) {
    for (int k = 0; k < nSp; ++k) {
      if (P[s][k] == 1) {
        S[s][k] = 0;
        continue;
      }
      double v = 0;
      for (int j = 0; j < nSp; ++j) {
        if (IsMissing(P[s][j])) continue;
        const double m = M[j][k];
        v += P[s][j] / (1 - P[s][k]) * (flag ? m / (1 - m) : m);
      }
      S[s][k] = v;
    }
  }
}
