// Beals smoothing. One template per member; the smoothing itself runs on work
// matrices that the caller passes, so that the permutation test allocates
// them once.
#include "resemblance/beals.hpp"

#include <cmath>
#include <cstdio>
#include <vector>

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

// The sums below leave out the terms of a zero abundance wherever such a
// term is +0 or -0 (a zero times a finite value): adding it would change no
// sum (each starts at +0 and so is never -0), and the other terms keep their
// order, so the results are those of the sums over every OTU bit for bit.

// Adds the co-occurrences of one site to M: to M[a][b] for the OTUs a in rows
// and b in cols, 1 (mode 0), x[a] (mode 1) or x[a] x[b] (mode 2).
template <class T>
void AddSite(const T* x, T** M, int mode, const std::vector<int>& rows, const std::vector<int>& cols) {
  for (int a : rows) {
    T* m = M[a];
    for (int b : cols) {
      if (mode == 0) {
        m[b] += 1;
      } else if (mode == 1) {
        m[b] += x[a];
      } else {
        m[b] += x[a] * x[b];
      }
    }
  }
}

template <class T>
void ConditionalProbT(int nSites, int nSp, T** X, T** M, int mode, bool flag) {
  HandleEventInfoWhere("ConditionalProb");
  for (int a = 0; a < nSp; ++a)
    for (int b = 0; b < nSp; ++b) M[a][b] = 0;
  if (mode == 0 || mode == 1 || mode == 2) {
    // Mode 0 counts the pairs of abundances > 0; mode 1 adds x[a] (0 adds
    // nothing) where x[b] > 0; mode 2 adds x[a] x[b], a zero term only when
    // every present abundance of the site is finite, else every pair.
    std::vector<int> rows, cols, present;
    for (int s = 0; s < nSites; ++s) {
      const T* x = X[s];
      rows.clear();
      cols.clear();
      present.clear();
      bool finite = true;
      for (int a = 0; a < nSp; ++a) {
        if (IsMissing(x[a])) continue;
        present.push_back(a);
        finite = finite && std::isfinite(x[a]);
        if (mode == 0 ? x[a] > 0 : x[a] != 0) rows.push_back(a);
        if (mode == 0 || mode == 1 ? x[a] > 0 : x[a] != 0) cols.push_back(a);
      }
      if (mode == 2 && !finite)
        AddSite(x, M, mode, present, present);
      else
        AddSite(x, M, mode, rows, cols);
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

// Whether every present cell of row k of M is finite, for each k.
template <class T>
std::vector<char> FiniteRows(int nSp, T** M) {
  std::vector<char> finite(nSp, 1);
  for (int k = 0; k < nSp; ++k)
    for (int j = 0; j < nSp; ++j)
      if (!IsMissing(M[k][j]) && !std::isfinite(M[k][j])) {
        finite[k] = 0;
        break;
      }
  return finite;
}

// S = P M with the sums of MatrixProdMV (terms k = 0, 1, ... with a present
// P[i][k] and M[k][j]), leaving out P[i][k] = 0 when row k of M is finite.
template <class T>
void SmoothedProduct(int nSites, int nSp, T** P, T** M, T** S) {
  HandleEventInfoWhere("MatrixProd");
  const std::vector<char> finite = FiniteRows(nSp, M);
  for (int i = 0; i < nSites; ++i) {
    T* c = S[i];
    for (int j = 0; j < nSp; ++j) c[j] = 0;
    for (int k = 0; k < nSp; ++k) {
      const T a = P[i][k];
      if (IsMissing(a) || (a == 0 && finite[k])) continue;
      const T* b = M[k];
      for (int j = 0; j < nSp; ++j) {
        if (IsMissing(b[j])) continue;
        c[j] = c[j] + a * b[j];
      }
    }
  }
}

// The smoothing with the work matrices M (nSp x nSp) and P (nSites x nSp).
template <class T>
void SmoothT(int nSites, int nSp, T** X, T** Xco, T** S, bool include, int mode, bool flag, T** M, T** P) {
  HandleEventInfoWhere("BealsSmoothing");
  ConditionalProbT(nSites, nSp, Xco, M, mode, flag);
  UnitSumRowsAdjMV(nSites, nSp, P, X);
  if (include) {
    SmoothedProduct(nSites, nSp, P, M, S);
    return;
  }
  for (int k = 0; k < nSp; ++k) M[k][k] = 0;
  if (flag)
    for (int j = 0; j < nSp; ++j)
      for (int k = 0; k < nSp; ++k) M[j][k] = M[j][k] / (1 - M[j][k]);
  // A term p[j] / div * M[j][k] with p[j] = 0 is left out when row j of M is
  // finite and div is neither 0 nor NaN.
  const std::vector<char> finite = FiniteRows(nSp, M);
  std::vector<int> terms, all;
  for (int i = 0; i < nSites; ++i) {
    const T* p = P[i];
    terms.clear();
    all.clear();
    for (int j = 0; j < nSp; ++j) {
      if (IsMissing(p[j])) continue;
      all.push_back(j);
      if (!(p[j] == 0 && finite[j])) terms.push_back(j);
    }
    for (int k = 0; k < nSp; ++k) {
      if (p[k] == 1) {
        S[i][k] = 0;
        continue;
      }
      const T div = IsMissing(p[k]) ? T(1) : 1 - p[k];
      const std::vector<int>& js = div == 0 || std::isnan(div) ? all : terms;
      T sum = 0;
      for (int j : js) sum += (p[j] / div) * M[j][k];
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
