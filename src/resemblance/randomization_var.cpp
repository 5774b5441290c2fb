// Randomization of variables: one template for the float and double data.
#include "resemblance/randomization_var.hpp"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>

#include "base/arrays.hpp"
#include "base/progress.hpp"
#include "numeric/random.hpp"
#include "resemblance/dispatcher.hpp"
#include "resemblance/transformations.hpp"

namespace {

// The options handed unchanged to the transformation and resemblance calls; nClasses serves both
// class options.
struct Settings {
  int scalarOpt, colOpt, rowOpt, nClasses, orientation, code;
  int* types;
  float alpha, k;
  int gowerOpt;
};

// The transformed data W and their resemblances into rese (p x p).
void Resemblances(int n, int p, float** W, float** rese, const Settings& s) {
  // W is transformed in place, so each iteration rebuilds every cell of W from the untransformed
  // copy before calling this.
  DataTransformationsLib(n, p, W, s.scalarOpt, s.colOpt, s.rowOpt, s.nClasses, s.nClasses, true);
  ResemblanceLib(n, p, W, rese, s.orientation, s.code, 0, s.types, s.alpha, s.k, s.gowerOpt, false);
}

template <class T>
int RandomizationVarT(int n, int p, T** X, double** P, int nIter, unsigned int seed, const Settings& s,
                      float* elapsed) {
  // Rejects the call before seeding or allocating, so P stays untouched and nothing is drawn.
  if (nIter < 1 || (s.orientation != 2 && n != p)) return 0;
  InitRndNumberGenerator(seed);
  const std::clock_t start = std::clock();
  OwnedMatrix<float> data(n, p), W(n, p), O(p, p), Q(p, p);
  OwnedVector<int> list(n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < p; ++j) W[i][j] = data[i][j] = static_cast<float>(X[i][j]);
  Resemblances(n, p, W.get(), O.get(), s);
  // Each upper cell starts at 1, counting the observed arrangement, and the loop from t = 2 adds
  // nIter - 1 random ones. With nIter = 100 and 4 random values reaching the observed one, the
  // probability is (1 + 4) / 100 = 0.05.
  for (int i = 0; i < p; ++i)
    for (int j = i + 1; j < p; ++j) P[i][j] = 1;

  char text[64];
  for (int t = 2; t <= nIter; ++t) {
    std::snprintf(text, sizeof text, "Randomization iteration: %d %d", nIter, t);
    HandleEventInfoWhere2(text);
    for (int j = 0; j < p; ++j) {
      RndList(n, list.get());
      // The indices from RndList are used less one, so they run from 1 to n. Each column draws its
      // own permutation from data, so the variables are shuffled independently.
      for (int i = 0; i < n; ++i) W[i][j] = data[list[i] - 1][j];
    }
    Resemblances(n, p, W.get(), Q.get(), s);
    for (int i = 0; i < p; ++i)
      for (int j = i + 1; j < p; ++j)
        if (std::isnan(Q[i][j]) || std::fabs(Q[i][j]) >= std::fabs(O[i][j])) P[i][j] += 1;
  }
  for (int i = 0; i < p; ++i)
    for (int j = i + 1; j < p; ++j) {
      // The upper triangle takes the probability and the lower triangle the observed value; the
      // diagonal is never written.
      P[i][j] = std::isnan(O[i][j]) ? std::numeric_limits<double>::quiet_NaN() : P[i][j] / nIter;
      P[j][i] = O[i][j];
    }
  *elapsed = difftime_Clock(start);
  return 1;
}

}  // namespace

int RandomizationVar(int n, int p, float** X, double** P, int nIter, unsigned int seed, int scalarOpt, int colOpt,
                     int rowOpt, int nClasses, int orientation, int code, int* types, float alpha, float k,
                     int gowerOpt, float* elapsed) {
  const Settings s{scalarOpt, colOpt, rowOpt, nClasses, orientation, code, types, alpha, k, gowerOpt};
  return RandomizationVarT(n, p, X, P, nIter, seed, s, elapsed);
}

int RandomizationVar(int n, int p, double** X, double** P, int nIter, unsigned int seed, int scalarOpt, int colOpt,
                     int rowOpt, int nClasses, int orientation, int code, int* types, float alpha, float k,
                     int gowerOpt, float* elapsed) {
  const Settings s{scalarOpt, colOpt, rowOpt, nClasses, orientation, code, types, alpha, k, gowerOpt};
  return RandomizationVarT(n, p, X, P, nIter, seed, s, elapsed);
}
