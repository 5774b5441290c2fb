// The ordination dispatcher: one template over the data type, the result type
// and a policy that gives each member its classes of codes and its axis
// threshold.
#include "resemblance/ordination.hpp"

#include <cmath>
#include <cstring>
#include <type_traits>

#include "base/arrays.hpp"
#include "base/progress.hpp"
#include "base/vector_kernels.hpp"
#include "numeric/eigen.hpp"
#include "numeric/totals.hpp"
#include "numeric/centring.hpp"
#include "resemblance/conversions.hpp"
#include "numeric/missing.hpp"

using resemblance::IsMissing;

namespace {

// Selects how PrepareCoordinates turns R into squared distances: a similarity r becomes 1 - r, a
// cross-product matrix goes through ProdToSqDist, and a distance d becomes d squared.
enum class CodeClass { kSimilarity, kProducts, kDistances };

// Codes whose R holds cross products. Code 22 counts only when with22 is true, so DoubleMember
// treats it as products and MixedMember as distances.
bool InProducts(int code, bool with22) {
  switch (code) {
    case 1: case 5: case 6: case 7: case 9: case 10: case 11: case 12:
    case 13: case 14: case 15: case 16: case 17: case 19:
      return true;
    case 22:
      return with22;
    default:
      return false;
  }
}

// The float member is the only one with a similarity class. Every code not listed falls to
// distances. kThreshold is a percentage of the positive eigenvalue sum: with a sum of 50, an axis
// is kept only if its eigenvalue exceeds 0.0001 * 50 / 100 = 0.00005.
struct FloatMember {
  static constexpr double kThreshold = 0.0001;
  static CodeClass Classify(int code) {
    switch (code) {
      case 5: case 6: case 7: case 9: case 11: case 12: case 13: case 14: case 15: case 16: case 19:
        return CodeClass::kSimilarity;
      case 1: case 10: case 17:
        return CodeClass::kProducts;
      default:
        return CodeClass::kDistances;
    }
  }
};

// No similarity class here: each InProducts code, 22 included, is products, and every other code
// is distances.
struct DoubleMember {
  static constexpr double kThreshold = 0.000001;
  static CodeClass Classify(int code) { return InProducts(code, true) ? CodeClass::kProducts : CodeClass::kDistances; }
};

// As DoubleMember, but code 22 is distances and the threshold is far smaller.
struct MixedMember {
  static constexpr double kThreshold = 0.0000000001;
  static CodeClass Classify(int code) { return InProducts(code, false) ? CodeClass::kProducts : CodeClass::kDistances; }
};

bool EigenOfOrdination(int n, float** A, float** V, float* d) { return EigenHouseholderQL_GSL(n, A, V, d); }
bool EigenOfOrdination(int n, double** A, double** V, double* d) { return EigenHouseholderQL_GSL_D(n, A, V, d); }

// A = squared distances from R by the code's class, centred (-1/2 J A J).
template <class Member, class RT, class O>
void PrepareCoordinates(int n, RT** R, O** A, int code) {
  // All three cases fill both triangles of A. In the products case only the upper triangle is
  // taken from ProdToSqDist and then mirrored.
  switch (Member::Classify(code)) {
    case CodeClass::kSimilarity:
      for (int i = 0; i < n; ++i)
        for (int j = i; j < n; ++j) A[i][j] = A[j][i] = static_cast<O>(1 - R[i][j]);
      break;
    case CodeClass::kProducts:
      ProdToSqDist(n, R, A);
      for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j) A[j][i] = A[i][j];
      break;
    case CodeClass::kDistances:
      for (int i = 0; i < n; ++i)
        for (int j = i; j < n; ++j) A[i][j] = A[j][i] = static_cast<O>(R[i][j] * R[i][j]);
      break;
  }
  // Double-centres A in place, then mirrors the upper triangle again so the eigen solver receives
  // a symmetric matrix.
  DissToCenterProdMatrix(n, A, A, true);
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) A[j][i] = A[i][j];
}

// A zero or NaN positive sum gives 0 axes. Negative eigenvalues never pass. Example: eig {6, 3,
// 1e-9, -2} has a positive sum of about 9; 1e-9 is about 1.1e-8 percent, below the float member's
// 1e-4, so 2 axes are kept.
template <class O>
int RetainedAxes(int n, const O* eig, double threshold) {
  double positive = 0;
  for (int k = 0; k < n; ++k)
    if (eig[k] > 0) positive += eig[k];
  if (!(positive > 0)) return 0;
  int count = 0;
  for (int k = 0; k < n; ++k)
    if (100 * eig[k] / positive > threshold) ++count;
  return count;
}

// Accumulates in double even for float vectors.
template <class O>
double SquaredLength(int n, const O* v) {
  double s = 0;
  for (int i = 0; i < n; ++i) s += static_cast<double>(v[i]) * v[i];
  return s;
}

// scores[k][j] = sum over i of xc[i][j] V[k][i] (missing cells left out),
// for k < axes: the sums of the float member, each from 0 in the order of
// i, four columns side by side in a register.
VELDRA_VECTOR_KERNEL void ScoreRows(int axes, int n, int p, double** V, double** xc, double** scores) {
  // An integer lane type as wide as DoubleLanes, so that the result of the equality test can
  // select per lane.
  typedef long long MissingLanes __attribute__((vector_size(sizeof(DoubleLanes))));
  const DoubleLanes missing = {kMissing<double>, kMissing<double>, kMissing<double>, kMissing<double>};
  for (int k = 0; k < axes; ++k) {
    double* s = scores[k];
    const double* w = V[k];
    int j = 0;
    // Columns are taken kDoubleLanes at a time. The remainder loop below applies the same missing
    // rule one column at a time.
    for (; j + kDoubleLanes <= p; j += kDoubleLanes) {
      DoubleLanes sum = {0, 0, 0, 0};
      for (int i = 0; i < n; ++i) {
        DoubleLanes x;
        std::memcpy(&x, xc[i] + j, sizeof x);
        // The product is formed even for a missing cell and then discarded by the select. This
        // keeps each lane's additions in the same order as the scalar loop.
        const DoubleLanes added = sum + x * w[i];
        const MissingLanes absent = x == missing;
        sum = absent ? sum : added;
      }
      std::memcpy(s + j, &sum, sizeof sum);
    }
    for (; j < p; ++j) {
      double sum = 0;
      for (int i = 0; i < n; ++i) sum = xc[i][j] == kMissing<double> ? sum : sum + xc[i][j] * w[i];
      s[j] = sum;
    }
  }
}

// A and xc: work storage (see ZeroedWork), empty for a single call; so is
// eigenWork (null for a single call). With `leading` the eigenvalues come
// first and only the eigenvectors of the retained axes are formed (rows of V
// beyond them are left as they are); without it every eigenvector.
template <class Member, class XT, class RT, class O>
int OrdinationT(int n, int p, XT** X, RT** R, O** V, O** scores, int* nAxes, O* eig, bool* ok, int method, int code,
                int orientation, OwnedMatrix<O>& A, OwnedMatrix<O>& xc, EigenGslWork* eigenWork = nullptr,
                EigenLapackWork* leading = nullptr) {
  HandleEventInfoWhere("OrdinationLib");
  // Negative sizes are clamped to 0 so every loop below does nothing.
  if (n < 0) n = 0;
  if (p < 0) p = 0;
  ZeroedWork(A, n, n);
  // Method 1 decomposes the centred squared distances. Methods 2 and 3 decompose R as given and
  // copy X into xc as n by p: rows of X are objects when orientation is 1, and X is read
  // transposed otherwise. Any other method leaves A zero, which gives 0 axes and no scores.
  if (method == 1) {
    PrepareCoordinates<Member>(n, R, A.get(), code);
  } else if (method == 2 || method == 3) {
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) A[i][j] = static_cast<O>(R[i][j]);
    ZeroedWork(xc, n, p);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < p; ++j) xc[i][j] = static_cast<O>(orientation == 1 ? X[i][j] : X[j][i]);
  }
  int axes = 0;
  // The leading path needs the eigenvalues before RetainedAxes can tell how many vectors to form.
  if (leading) {
    *ok = leading->Values(n, A.get(), eig);
    axes = RetainedAxes(n, eig, Member::kThreshold);
    leading->LeadingVectors(n, A.get(), axes, V);
  } else {
    // Only the double result can reuse caller-owned GSL work; every other case allocates inside
    // the solver.
    if constexpr (std::is_same_v<O, double>) {
      *ok = eigenWork ? EigenHouseholderQL_GSL_D(n, A.get(), V, eig, *eigenWork) : EigenOfOrdination(n, A.get(), V, eig);
    } else {
      *ok = EigenOfOrdination(n, A.get(), V, eig);
    }
    axes = RetainedAxes(n, eig, Member::kThreshold);
  }
  *nAxes = axes;
  // Scales each retained eigenvector to squared length eig[k]. Example: eig 4 and a unit vector
  // give f = 2; a vector of squared length 0.25 gives f = 4.
  if (method == 1) {
    for (int k = 0; k < axes; ++k) {
      const double f = std::sqrt(eig[k] / SquaredLength(n, V[k]));
      for (int i = 0; i < n; ++i) scores[k][i] = static_cast<O>(V[k][i] * f);
    }
  } else if (method == 2) {
    // Unit-length eigenvectors are needed before projecting the data onto them.
    for (int k = 0; k < axes; ++k) {
      const double length = std::sqrt(SquaredLength(n, V[k]));
      for (int i = 0; i < n; ++i) V[k][i] = static_cast<O>(V[k][i] / length);
    }
    // Code 22 centres the rows of xc; code 17 centres and then normalises them. Any other code
    // projects xc as copied.
    if (code == 22) {
      CenterRowsCovMV(n, p, xc.get(), xc.get());
    } else if (code == 17) {
      CenterRowsMV(n, p, xc.get(), xc.get());
      NormalizeRowsMV(n, p, xc.get(), xc.get());
    }
    // Each score sums its terms in the order of i; the rows of xc are read
    // whole.
    if constexpr (std::is_same_v<O, double>) {
      ScoreRows(axes, n, p, V, xc.get(), scores);
    } else {
      // Float scores are summed in O in the order of i, skipping missing cells, just as ScoreRows
      // does.
      for (int k = 0; k < axes; ++k) {
        O* s = scores[k];
        for (int j = 0; j < p; ++j) s[j] = 0;
        for (int i = 0; i < n; ++i) {
          const O v = V[k][i];
          const O* x = xc[i];
          for (int j = 0; j < p; ++j) s[j] = IsMissing(x[j]) ? s[j] : s[j] + x[j] * v;
        }
      }
    }
  } else if (method == 3) {
    // Row totals, column totals and the grand total of xc, with missing cells handled by the MV
    // routines.
    OwnedVector<O> rows(n), cols(p);
    RowTotalsMV(n, p, xc.get(), rows.get());
    ColTotalsMV(n, p, xc.get(), cols.get());
    const double total = MatrixTotalMV(n, p, xc.get());
    // Row i is scaled by sqrt(total / rows[i]), for example 2 when the total is 100 and the row
    // total is 25. Rows whose total is not positive are left unscaled.
    for (int k = 0; k < axes; ++k)
      for (int i = 0; i < n; ++i)
        if (rows[i] > 0) V[k][i] = static_cast<O>(V[k][i] * std::sqrt(total / rows[i]));
    // Retained axes have positive eigenvalues, so root is never 0. Columns whose total is not
    // positive score 0.
    for (int k = 0; k < axes; ++k) {
      const double root = std::sqrt(static_cast<double>(eig[k]));
      for (int j = 0; j < p; ++j) {
        O s = 0;
        if (cols[j] > 0)
          for (int i = 0; i < n; ++i)
            if (!IsMissing(xc[i][j])) s += static_cast<O>(xc[i][j] * static_cast<double>(V[k][i]) / (root * cols[j]));
        scores[k][j] = s;
      }
    }
  }
  // The result is 1 whatever the solver reported; its success is given only through *ok.
  return 1;
}

// Chooses the member from the types: a float result gives FloatMember, float data with a double
// result gives MixedMember, and anything else gives DoubleMember. It always takes the
// leading-vector path, discards V and the eigenvalues, and returns the number of retained axes.
template <class XT, class RT, class O>
int ScoresT(int n, int p, XT** X, RT** R, O** scores, int method, int code, int orientation) {
  const int m = n > 0 ? n : 0;
  OwnedMatrix<O> V(m, m), A, xc;
  OwnedVector<O> eig(m);
  EigenLapackWork leading;
  int axes = 0;
  bool ok;
  if constexpr (std::is_same_v<O, float>)
    OrdinationT<FloatMember>(n, p, X, R, V.get(), scores, &axes, eig.get(), &ok, method, code, orientation, A, xc,
                             nullptr, &leading);
  else if constexpr (std::is_same_v<XT, float>)
    OrdinationT<MixedMember>(n, p, X, R, V.get(), scores, &axes, eig.get(), &ok, method, code, orientation, A, xc,
                             nullptr, &leading);
  else
    OrdinationT<DoubleMember>(n, p, X, R, V.get(), scores, &axes, eig.get(), &ok, method, code, orientation, A, xc,
                              nullptr, &leading);
  return axes;
}

}  // namespace

// Forms every eigenvector with fresh work storage.
int OrdinationLib(int n, int p, float** X, float** R, float** V, float** scores, int* nAxes, float* eig, bool* ok,
                  int method, int code, int orientation) {
  OwnedMatrix<float> A, xc;
  return OrdinationT<FloatMember>(n, p, X, R, V, scores, nAxes, eig, ok, method, code, orientation, A, xc);
}
int OrdinationLib_D(int n, int p, double** X, double** R, double** V, double** scores, int* nAxes, double* eig,
                    bool* ok, int method, int code, int orientation) {
  OwnedMatrix<double> A, xc;
  return OrdinationT<DoubleMember>(n, p, X, R, V, scores, nAxes, eig, ok, method, code, orientation, A, xc);
}
int OrdinationLib_D(int n, int p, float** X, float** R, double** V, double** scores, int* nAxes, double* eig,
                    bool* ok, int method, int code, int orientation) {
  OwnedMatrix<double> A, xc;
  return OrdinationT<MixedMember>(n, p, X, R, V, scores, nAxes, eig, ok, method, code, orientation, A, xc);
}

// Uses one-off work storage.
int OrdinationLib_Scores(int n, int p, double** X, double** R, double** scores, int method, int code,
                         int orientation) {
  OrdinationWork work;
  return OrdinationLib_Scores(n, p, X, R, scores, method, code, orientation, work);
}
// The work is reused across calls. V and eig are zeroed and sized to m each time, and A and xc are
// kept in work.
int OrdinationLib_Scores(int n, int p, double** X, double** R, double** scores, int method, int code,
                         int orientation, OrdinationWork& work) {
  const int m = n > 0 ? n : 0;
  double** V = ZeroedWork(work.V, m, m);
  double* eig = ZeroedWork(work.eig, m);
  int axes = 0;
  bool ok;
  OrdinationT<DoubleMember>(n, p, X, R, V, scores, &axes, eig, &ok, method, code, orientation, work.A, work.xc,
                            nullptr, &work.eigen);
  return axes;
}
int OrdinationLib_Scores(int n, int p, float** X, float** R, float** scores, int method, int code, int orientation) {
  return ScoresT(n, p, X, R, scores, method, code, orientation);
}
// R is narrowed to float by mirroring its upper triangle, diagonal included, so R's lower triangle
// is never read.
int OrdinationLib_Scores(int n, int p, float** X, double** R, float** scores, int method, int code, int orientation) {
  const int m = n > 0 ? n : 0;
  OwnedMatrix<float> r(m, m);
  for (int i = 0; i < m; ++i)
    for (int j = i; j < m; ++j) r[i][j] = r[j][i] = static_cast<float>(R[i][j]);
  return ScoresT(n, p, X, r.get(), scores, method, code, orientation);
}
