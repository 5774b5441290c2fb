// Beals smoothing. One template per member; the smoothing itself runs on work
// matrices that the caller passes, so that the permutation test allocates
// them once.
#include "resemblance/beals.hpp"

#include <cmath>
#include <cstdio>

#include "base/arrays.hpp"
#include "base/progress.hpp"
#include "base/rounding.hpp"
#include "numeric/matrix_algebra.hpp"
#include "numeric/random.hpp"
#include "resemblance/adjustments.hpp"
#include "numeric/missing.hpp"
#include "numeric/work_storage.hpp"

using resemblance::IsMissing;

namespace {

template <class T>
void ConditionalProbT(int nSites, int nSp, T** X, T** M, int mode, bool flag) {
  HandleEventInfoWhere("ConditionalProb");
  for (int a = 0; a < nSp; ++a)
    for (int b = 0; b < nSp; ++b) M[a][b] = 0;
  if (mode == 0 || mode == 1 || mode == 2)
    for (int s = 0; s < nSites; ++s) {
      const T* x = X[s];
      for (int a = 0; a < nSp; ++a) {
        if (IsMissing(x[a])) continue;
        T* m = M[a];
        for (int b = 0; b < nSp; ++b) {
          if (IsMissing(x[b])) continue;
          if (mode == 0) {
            if (x[a] > 0 && x[b] > 0) m[b] += 1;
          } else if (mode == 1) {
            if (x[b] > 0) m[b] += x[a];
          } else {
            m[b] += x[a] * x[b];
          }
        }
      }
    }
  if (mode != 2)
    for (int a = 0; a < nSp; ++a) {
      const T diag = M[a][a];
      if (diag > 0)
        for (int b = 0; b < nSp; ++b)
          if (b != a) M[a][b] /= diag;
      M[a][a] = 1;
    }
  if (flag) UnitSumRowsAdjMV(nSp, nSp, M, M);
}

// The smoothing with the work matrices M (nSp x nSp) and P (nSites x nSp).
template <class T>
void SmoothT(int nSites, int nSp, T** X, T** Xco, T** S, bool include, int mode, bool flag, T** M, T** P) {
  HandleEventInfoWhere("BealsSmoothing");
  ConditionalProbT(nSites, nSp, Xco, M, mode, flag);
  UnitSumRowsAdjMV(nSites, nSp, P, X);
  if (include) {
    MatrixProdMV(nSites, nSp, nSp, nSp, P, M, S);
    return;
  }
  for (int k = 0; k < nSp; ++k) M[k][k] = 0;
  if (flag)
    for (int j = 0; j < nSp; ++j)
      for (int k = 0; k < nSp; ++k) M[j][k] = M[j][k] / (1 - M[j][k]);
  for (int i = 0; i < nSites; ++i) {
    const T* p = P[i];
    for (int k = 0; k < nSp; ++k) {
      if (p[k] == 1) {
        S[i][k] = 0;
        continue;
      }
      const T div = IsMissing(p[k]) ? T(1) : 1 - p[k];
      T sum = 0;
      for (int j = 0; j < nSp; ++j) {
        if (IsMissing(p[j])) continue;
        sum += (p[j] / div) * M[j][k];
      }
      S[i][k] = sum;
    }
  }
}

template <class T>
void BealsT(int nSites, int nSp, T** X, T** Xco, T** S, bool include, int mode, bool flag) {
  OwnedMatrix<T> m(nSp, nSp), p(nSites, nSp);
  SmoothT(nSites, nSp, X, Xco, S, include, mode, flag, m.get(), p.get());
}

// Mean of S[s][k] over the sites where X[s][k] is present and > 0, minus the
// mean over the other sites.
template <class T>
double Statistic(int nSites, int k, T** X, T** S) {
  double in = 0, out = 0;
  int nIn = 0, nOut = 0;
  for (int s = 0; s < nSites; ++s) {
    if (!IsMissing(X[s][k]) && X[s][k] > 0) {
      in += S[s][k];
      ++nIn;
    } else {
      out += S[s][k];
      ++nOut;
    }
  }
  return in / nIn - out / nOut;
}

template <class T>
void BealsTestT(int nSites, int nSp, int nIter, T** X, double* r, double* prob) {
  HandleEventInfoWhere("BealsTest");
  if (nIter < 1) nIter = 1;
  OwnedMatrix<T> m(nSp, nSp), p(nSites, nSp), inc(nSites, nSp), exc(nSites, nSp), moved(nSites, nSp),
      rnd(nSites, nSp);
  SmoothT(nSites, nSp, X, X, inc.get(), true, 1, false, m.get(), p.get());
  SmoothT(nSites, nSp, X, X, exc.get(), false, 1, false, m.get(), p.get());
  for (int s = 0; s < nSites; ++s)
    for (int k = 0; k < nSp; ++k) moved[s][k] = X[s][k];
  OwnedVector<int> list(nSites);
  auto sel = resemblance::MakeWork<bool>(nSites);
  char text[64];
  for (int k = 0; k < nSp; ++k) {
    for (int s = 0; s < nSites; ++s) sel[s] = !IsMissing(X[s][k]) && inc[s][k] > 0;
    const double observed = Statistic(nSites, k, X, exc.get());
    r[k] = observed;
    double count = 1;
    for (int it = 2; it <= nIter; ++it) {
      std::snprintf(text, sizeof text, "Permutation: %d %d", nIter, it);
      HandleEventInfoWhere2(text);
      for (int s = 0; s < nSites; ++s) list[s] = s + 1;
      RndListSelect(nSites, list.get(), sel.get());
      if (std::isnan(observed)) continue;
      for (int s = 0; s < nSites; ++s) moved[s][k] = X[list[s] - 1][k];
      SmoothT(nSites, nSp, moved.get(), moved.get(), rnd.get(), false, 1, false, m.get(), p.get());
      const double random = Statistic(nSites, k, X, rnd.get());
      if (AlmostEqual2sComplement(random, observed, 1) || random > observed) count += 1;
    }
    for (int s = 0; s < nSites; ++s) moved[s][k] = X[s][k];
    prob[k] = std::isnan(observed) ? observed : count / nIter;
  }
}

}  // namespace

void ConditionalProb(int nSites, int nSp, float** X, float** M, int mode, bool flag) {
  ConditionalProbT(nSites, nSp, X, M, mode, flag);
}
void ConditionalProb(int nSites, int nSp, double** X, double** M, int mode, bool flag) {
  ConditionalProbT(nSites, nSp, X, M, mode, flag);
}
void ConditionalProb(int nSites, int nSp, float** X, float** M) { ConditionalProbT(nSites, nSp, X, M, 1, false); }
void ConditionalProb(int nSites, int nSp, double** X, double** M) { ConditionalProbT(nSites, nSp, X, M, 1, false); }

void BealsSmoothing(int nSites, int nSp, float** X, float** Xco, float** S, bool includeTarget, int mode, bool flag) {
  BealsT(nSites, nSp, X, Xco, S, includeTarget, mode, flag);
}
void BealsSmoothing(int nSites, int nSp, double** X, double** Xco, double** S, bool includeTarget, int mode,
                    bool flag) {
  BealsT(nSites, nSp, X, Xco, S, includeTarget, mode, flag);
}
void BealsSmoothing(int nSites, int nSp, float** X, float** Xco, float** S, bool includeTarget) {
  BealsT(nSites, nSp, X, Xco, S, includeTarget, 1, false);
}
void BealsSmoothing(int nSites, int nSp, double** X, double** Xco, double** S, bool includeTarget) {
  BealsT(nSites, nSp, X, Xco, S, includeTarget, 1, false);
}

void BealsTest(int nSites, int nSp, int nIter, float** X, double* r, double* prob) {
  BealsTestT(nSites, nSp, nIter, X, r, prob);
}
void BealsTest(int nSites, int nSp, int nIter, double** X, double* r, double* prob) {
  BealsTestT(nSites, nSp, nIter, X, r, prob);
}
