// The data transformation dispatcher: one template for the three members; the
// double-only member (deviations from expectations as column option 6, no
// Beals smoothing) is a flag of the template.
#include "resemblance/transformations.hpp"

#include <cmath>

#include "base/arrays.hpp"
#include "base/missing.hpp"
#include "base/progress.hpp"
#include "numeric/classes.hpp"
#include "resemblance/adjustments.hpp"
#include "resemblance/beals.hpp"
#include "numeric/centring.hpp"
#include "resemblance/ranks.hpp"

namespace {

// Options 1 to 3 act cell by cell on present values; any other option leaves x as it is.
template <class T>
void ScalarTransformation(int n, int p, T** x, int option) {
  if (option < 1 || option > 3) return;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < p; ++j) {
      T& v = x[i][j];
      if (IsMissing(v)) continue;
      switch (option) {
        // Positive values become 1 while zero and negatives are kept, so only non-negative data
        // end as presence and absence.
        case 1:
          if (v > 0) v = 1;
          break;
        case 2:
          // The absolute value is taken first, so the sign is lost: -4 and 4 both give 2.
          v = std::sqrt(std::fabs(v));
          break;
        case 3:
          // Only positive values change, 9 becoming log10(10) = 1; zero and negatives are kept.
          if (v > 0) v = std::log10(std::fabs(v + 1));
          break;
      }
    }
}

// Classes (option 8) or midranks (option 9) of each of the n rows of p values.
template <class T>
void ClassifyOrRankRows(int n, int p, T** x, int option, int nClasses) {
  // Each row is both input and output of the call, so it is replaced in place; any option other
  // than 8 ranks.
  for (int i = 0; i < n; ++i) {
    if (option == 8)
      ClassesMV(p, x[i], x[i], nClasses);
    else
      RankVectorAdjMV(p, x[i], x[i]);
  }
}

template <class T, bool kDoubleMember>
void ColumnTransformation(int n, int p, T** x, int option, int nClasses) {
  switch (option) {
    case 1: UnitSumColsAdjMV(n, p, x, x); break;
    case 2: CenterColsCovMV(n, p, x, x); break;
    case 3: CenterColsMV(n, p, x, x); break;
    case 4: NormalizeColsMV(n, p, x, x); break;
    // Centring comes before normalising so that the columns end both centred and of unit length.
    case 5:
      CenterColsMV(n, p, x, x);
      NormalizeColsMV(n, p, x, x);
      break;
    case 6:
      // Only the _D member compiles this; the other members leave the data unchanged under column
      // option 6.
      if constexpr (kDoubleMember) DeviationsExpectationsMV(n, p, x, x);
      break;
    case 7: RangeColsAdjMV(n, p, x, x); break;
    case 8:
    case 9: {
      // Columns are copied into the rows of a p x n work matrix because the class and rank
      // routines read one contiguous row. They are then copied back.
      OwnedMatrix<T> t(p, n);
      for (int i = 0; i < n; ++i)
        for (int j = 0; j < p; ++j) t[j][i] = x[i][j];
      ClassifyOrRankRows(p, n, t.get(), option, nClasses);
      for (int i = 0; i < n; ++i)
        for (int j = 0; j < p; ++j) x[i][j] = t[j][i];
      break;
    }
    case 10: HellingerColsAdjMV(n, p, x, x); break;
    default: break;
  }
}

template <class T, bool kDoubleMember>
void RowTransformation(int n, int p, T** x, int option, int nClasses, bool includeTarget) {
  switch (option) {
    case 1: UnitSumRowsAdjMV(n, p, x, x); break;
    case 2: CenterRowsCovMV(n, p, x, x); break;
    case 3: CenterRowsMV(n, p, x, x); break;
    case 4: NormalizeRowsMV(n, p, x, x); break;
    case 5:
      CenterRowsMV(n, p, x, x);
      NormalizeRowsMV(n, p, x, x);
      break;
    case 6: DeviationsExpectationsMV(n, p, x, x); break;
    case 7: RangeRowsAdjMV(n, p, x, x); break;
    case 8:
    case 9: ClassifyOrRankRows(n, p, x, option, nClasses); break;
    case 10: HellingerRowsAdjMV(n, p, x, x); break;
    // Beals smoothing is compiled only when kDoubleMember is false, so both DataTransformationsLib
    // overloads have it and DataTransformationsLib_D leaves options 11 and 12 as no-ops.
    case 11:
      if constexpr (!kDoubleMember) BealsSmoothing(n, p, x, x, x, includeTarget, 1, false);
      break;
    case 12:
      if constexpr (!kDoubleMember) BealsSmoothing(n, p, x, x, x, includeTarget, 2, true);
      break;
    default: break;
  }
}

template <class T, bool kDoubleMember>
int Transform(int n, int p, T** x, int scalarOpt, int colOpt, int rowOpt, int nClassesCol, int nClassesRow,
              bool includeTarget) {
  // It is called before the size check, so it runs even for empty input.
  HandleEventInfoWhere("DataTransformationsLib");
  // An empty matrix changes nothing and still returns 1, the same value as a full run.
  if (n < 1 || p < 1) return 1;
  // The stages run in this fixed order, each on the output of the one before. With scalar option 2
  // and column option 3, the square roots are centred, not the raw values.
  ScalarTransformation(n, p, x, scalarOpt);
  ColumnTransformation<T, kDoubleMember>(n, p, x, colOpt, nClassesCol);
  RowTransformation<T, kDoubleMember>(n, p, x, rowOpt, nClassesRow, includeTarget);
  return 1;
}

}  // namespace

int DataTransformationsLib(int n, int p, float** x, int scalarOpt, int colOpt, int rowOpt, int nClassesCol,
                           int nClassesRow, bool includeTarget) {
  return Transform<float, false>(n, p, x, scalarOpt, colOpt, rowOpt, nClassesCol, nClassesRow, includeTarget);
}

int DataTransformationsLib(int n, int p, double** x, int scalarOpt, int colOpt, int rowOpt, int nClassesCol,
                           int nClassesRow, bool includeTarget) {
  return Transform<double, false>(n, p, x, scalarOpt, colOpt, rowOpt, nClassesCol, nClassesRow, includeTarget);
}

int DataTransformationsLib_D(int n, int p, double** x, int scalarOpt, int colOpt, int rowOpt, int nClassesCol,
                             int nClassesRow) {
  // includeTarget is fixed to false; it only reaches Beals smoothing, which this member does not
  // compile.
  return Transform<double, true>(n, p, x, scalarOpt, colOpt, rowOpt, nClassesCol, nClassesRow, false);
}
