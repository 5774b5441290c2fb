/*
 * Builds, for each level of a trait hierarchy, a square matrix of Gower similarities between that
 * level's types. It can then sharpen every cell with the power 1/f, or make the cells 0 or 1 when
 * f <= 0. It also spreads each community's values over similar types while keeping the row total.
 * TypeSimilarities allocates one matrix per level and FuzzySets fills them. FuzzinessDegree then
 * runs only when f < 1. The adjustment routines only read those matrices and rewrite the float
 * tables in place.
 */
#include "functional/fuzzy_sets.hpp"

#include <cmath>
#include <vector>

#include "base/progress.hpp"
#include "base/rounding.hpp"
#include "functional/otu_similarity.hpp"

namespace {

// One cell sharpened by f; the exponent is a float, the cell is rounded to
// float before the double power function.
template <class T>
T Sharpen(T s, float exponent, bool crisp) {
  // Crisp mode keeps only full similarity, so a cell of 0.99 becomes 0 and a cell of 1 stays 1.
  if (crisp) return s >= 1 ? T(1) : T(0);
  return static_cast<T>(std::pow(RoundToFloat(static_cast<double>(s)), static_cast<double>(exponent)));
}

template <class T>
void SharpenRows(int n, int m, T** S, float f) {
  const bool crisp = f <= 0;
  // f = 0.5 gives the exponent 2, so a cell of 0.8 becomes 0.64 while a cell of 1 stays 1; a
  // smaller f pulls partial similarities further toward 0.
  const float exponent = crisp ? 0.0f : 1.0f / f;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < m; ++j) S[i][j] = Sharpen(S[i][j], exponent, crisp);
}

}  // namespace

void FuzzySets(int nLevels, char*** levelCodes, const int* rcst, double*** S, int* chtype, float* chrange,
               float* weight, int doubleAbsence) {
  HandleEventInfoWhere("FuzzySets");
  for (int L = 0; L < nLevels; ++L)
    gower_similarity(nLevels - L, levelCodes[L], rcst[L], S[L], chtype, chrange, weight, doubleAbsence);
}

template <class T>
void FuzzinessDegree_i(int n, T** S, float f) {
  HandleEventInfoWhere("FuzzinessDegree_i");
  SharpenRows(n, n, S, f);
}
template void FuzzinessDegree_i<float>(int, float**, float);
template void FuzzinessDegree_i<double>(int, double**, float);

void FuzzinessDegreeAnyMatrix(int n, int m, double** S, float f) {
  HandleEventInfoWhere("FuzzinessDegreeAnyMatrix");
  SharpenRows(n, m, S, f);
}

void FuzzinessDegree(int nLevels, const int* rcst, double*** S, float f) {
  HandleEventInfoWhere("FuzzinessDegree");
  // Returning here means f > 1 never softens the cells, although FuzzinessDegree_i alone would
  // raise them to an exponent below 1.
  if (f >= 1) return;
  for (int L = 0; L < nLevels; ++L) FuzzinessDegree_i(rcst[L], S[L], f);
}

void FuzzyAdj_i(int nComm, int nTypes, float** X, double** S) {
  HandleEventInfoWhere("FuzzyAdj_i");
  // One scratch row serves every community. Every y[t] reads all of x, so y must be complete
  // before x is overwritten.
  std::vector<double> y(static_cast<std::size_t>(nTypes > 0 ? nTypes : 0));
  for (int i = 0; i < nComm; ++i) {
    float* x = X[i];
    double sumY = 0, sumX = 0;
    for (int t = 0; t < nTypes; ++t) {
      double v = 0;
      // With x = (2, 0) and S = [[1, .5], [.5, 1]], y = (2, 1), sumY = 3 and sumX = 2, so x
      // becomes (4/3, 2/3) and keeps its total of 2.
      for (int u = 0; u < nTypes; ++u) v += x[u] * S[t][u];
      y[t] = v;
      sumY += v;
      sumX += x[t];
    }
    if (sumY == 0) continue;  // an empty community stays empty
    for (int t = 0; t < nTypes; ++t) x[t] = static_cast<float>(y[t] * sumX / sumY);
  }
}

void FuzzyAdj(int nLevels, int nComm, const int* rcst, float*** tables, double*** S, bool hierarchical) {
  HandleEventInfoWhere("FuzzyAdj");
  for (int L = 0; L < nLevels; ++L) {
    FuzzyAdj_i(nComm, rcst[L], tables[L], S[L]);
    // When not hierarchical, only the table of level 0 is adjusted.
    if (!hierarchical) break;
  }
}

void FuzzyAdjAnyMatrix(int nComm, int nTypes, int nGroups, float** X, float** Y, float** U) {
  HandleEventInfoWhere("FuzzyAdjAnyMatrix");
  std::vector<double> y(static_cast<std::size_t>(nGroups > 0 ? nGroups : 0));
  for (int i = 0; i < nComm; ++i) {
    const float* x = X[i];
    double sumY = 0, sumX = 0;
    for (int t = 0; t < nTypes; ++t) sumX += x[t];
    for (int g = 0; g < nGroups; ++g) {
      double v = 0;
      for (int t = 0; t < nTypes; ++t) v += x[t] * U[t][g];
      y[g] = v;
      sumY += v;
    }
    // Y is a separate output, so a row with sumY 0 is written as zeros rather than skipped.
    for (int g = 0; g < nGroups; ++g) Y[i][g] = sumY == 0 ? 0.0f : static_cast<float>(y[g] * sumX / sumY);
  }
}

template <class T>
void PairwiseFuzzyAdj(int nTypes, float** pair, T** S, double* y) {
  for (int r = 0; r < 2; ++r) {
    float* x = pair[r];
    double sumY = 0, sumX = 0;
    for (int t = 0; t < nTypes; ++t) {
      y[t] = 0;
      // A type absent from both rows keeps y 0 and adds nothing to sumX, so after scaling it is 0.
      // Row 1's pass tests presence against row 0 as already adjusted.
      if (!(pair[0][t] > 0 || pair[1][t] > 0)) continue;
      // S[t][u] x[u]: a float product in the float member, double otherwise.
      double v = 0;
      for (int u = 0; u < nTypes; ++u) v += S[t][u] * x[u];
      y[t] = v;
      sumY += v;
      sumX += x[t];
    }
    if (sumY == 0) continue;  // nothing present: the row stays as it was
    for (int t = 0; t < nTypes; ++t) x[t] = static_cast<float>(y[t] * sumX / sumY);
  }
}

template <class T>
void PairwiseFuzzyAdj(int nTypes, float** pair, T** S) {
  HandleEventInfoWhere("PairwiseFuzzyAdj");
  // Allocates per call; the four-argument form lets a caller reuse one buffer across many pairs.
  std::vector<double> y(static_cast<std::size_t>(nTypes > 0 ? nTypes : 0));
  PairwiseFuzzyAdj(nTypes, pair, S, y.data());
}

// The templates are defined only in this file, so only these element types link.
template void PairwiseFuzzyAdj<float>(int, float**, float**);
template void PairwiseFuzzyAdj<double>(int, float**, double**);
template void PairwiseFuzzyAdj<float>(int, float**, float**, double*);
template void PairwiseFuzzyAdj<double>(int, float**, double**, double*);

TypeSimilarities::TypeSimilarities(TraitHierarchy& th, int* chtype, float* chrange, float* weight, int doubleAbsence,
                                   float fuzziness) {
  const int nLevels = th.levels();
  for (int L = 0; L < nLevels; ++L) {
    S_.emplace_back(th.types(L), th.types(L));
    views_.push_back(S_.back().get());
  }
  FuzzySets(nLevels, th.levelCodes(), th.typeCounts(), views_.data(), chtype, chrange, weight, doubleAbsence);
  // Mirrors FuzzinessDegree's own early return at f >= 1.
  if (fuzziness < 1) FuzzinessDegree(nLevels, th.typeCounts(), views_.data(), fuzziness);
}
