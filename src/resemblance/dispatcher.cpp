// The resemblance dispatcher. One template serves every member: the element
// types of the data and of the result select the overloads of the measures,
// and a small description of the member (its last code, the older Gower form)
// holds what the members do differently.
#include "resemblance/dispatcher.hpp"

#include <cmath>
#include <type_traits>

#include "base/arrays.hpp"
#include "base/progress.hpp"
#include "base/rounding.hpp"
#include "numeric/eigen.hpp"
#include "resemblance/binary.hpp"
#include "numeric/centring.hpp"
#include "resemblance/contingency.hpp"
#include "numeric/correlation.hpp"
#include "numeric/cross_products.hpp"
#include "resemblance/distances.hpp"
#include "resemblance/gower.hpp"
#include "resemblance/information.hpp"
#include "resemblance/varnost.hpp"

namespace {

struct Request {
  // Selects the measure in Measure; a code outside 1..lastCode computes nothing.
  int code;
  // Variable types, read by code 5 only; null makes code 5 write nothing.
  int* types;
  // Order used by codes 7, 8 and 9; only the double-data path of code 7 passes it unrounded.
  double alpha;
  // Passed to VarnostChodorowski by code 19, reduced to float precision.
  double k;
  int gowerOpt;
  // 0 or 1; 1 makes the contingency measures write their tables.
  char tables;
  int maxColsPrint;
  int lastCode;     // 22 for the double member, 21 for the float-data members, 20 for the older form
  bool olderGower;  // code 5 by GowerMV
};

// The data to compare: X itself, or a transposed copy (orientation 2) that
// is copied back into X when the measure is done.
template <class X>
class Oriented {
 public:
  // Any orientation other than 2 uses x as given, with its n rows as the objects; with 2 the p
  // columns become the objects.
  Oriented(int n, int p, X** x, int orientation) : n_(n), p_(p), x_(x), flip_(orientation == 2) {
    if (flip_) {
      copy_ = OwnedMatrix<X>(p, n);
      for (int i = 0; i < n; ++i)
        for (int j = 0; j < p; ++j) copy_[j][i] = x[i][j];
    }
  }
  // Copies the transposed copy back into the caller's matrix, so any change a measure makes to the
  // data reaches X; this runs as Dispatch returns, after the results are symmetrised.
  ~Oriented() {
    if (flip_)
      for (int i = 0; i < n_; ++i)
        for (int j = 0; j < p_; ++j) x_[i][j] = copy_[j][i];
  }
  // Not copyable: two objects would each write back into x.
  Oriented(const Oriented&) = delete;
  Oriented& operator=(const Oriented&) = delete;
  X** Y() const { return flip_ ? copy_.get() : x_; }
  int Objects() const { return flip_ ? p_ : n_; }
  int Values() const { return flip_ ? n_ : p_; }

 private:
  int n_, p_;
  X** x_;
  bool flip_;
  OwnedMatrix<X> copy_;
};

// A work copy of m x q cells: the caller's, or one of its own.
template <class X>
class WorkCopy {
 public:
  // A null given matrix is replaced by an owned m x q matrix freed with this object; a given one
  // is overwritten.
  WorkCopy(int m, int q, X** given) : w_(given) {
    if (!w_) {
      own_ = OwnedMatrix<X>(m, q);
      w_ = own_.get();
    }
  }
  X** get() const { return w_; }

 private:
  X** w_;
  OwnedMatrix<X> own_;
};

// Rows centred and scaled to unit length over their present values.
template <class X>
void CentredUnitRows(int m, int q, X** y, X** w) {
  // Centres y into w, then normalises w in place, so y keeps its values.
  CenterRowsMV(m, q, y, w);
  NormalizeRowsMV(m, q, w, w);
}

template <class X, class R>
void Measure(int m, int q, X** Y, R** rese, const Request& r, X** work) {
  constexpr bool doubleData = std::is_same_v<X, double>;
  // The float form of alpha, for the members that take float.
  const float alphaF = static_cast<float>(r.alpha);
  switch (r.code) {
    case 1:
      CrossProductMV(m, q, Y, rese);
      break;
    case 2:
      AbsValFunctionMV(m, q, Y, rese);
      break;
    case 3:
      EucliDistMV(m, q, Y, rese);
      break;
    case 4:
      MutualInformationMV(m, q, Y, rese);
      break;
    case 5:
      // Without types code 5 writes nothing, and post-processing then works on whatever rese held.
      if (!r.types) break;
      // The older GowerMV is reached only for float data with a float result and olderGower set;
      // every other case uses GowerMVOpt with gowerOpt.
      if constexpr (!doubleData && std::is_same_v<R, float>) {
        if (r.olderGower) {
          GowerMV(m, q, r.types, Y, rese, nullptr, nullptr);
          break;
        }
      }
      GowerMVOpt(m, q, r.types, Y, rese, nullptr, nullptr, r.gowerOpt);
      break;
    case 6:
      MDISMV(m, q, Y, rese, r.tables, r.maxColsPrint);
      break;
    case 7:
      if constexpr (doubleData) {
        // Double data keep alpha as given; float data with a double result get alpha rounded to
        // float and widened, so both float-data members use the same value.
        MutualEntropyPairwiseMV(m, q, Y, rese, r.alpha, r.tables, r.maxColsPrint);
      } else if constexpr (std::is_same_v<R, double>) {
        MutualEntropyPairwiseMV(m, q, Y, rese, static_cast<double>(alphaF), r.tables, r.maxColsPrint);
      } else {
        MutualEntropyPairwiseMV(m, q, Y, rese, alphaF, r.tables, r.maxColsPrint);
      }
      break;
    case 8:
      CoheCoefPairwiseMV(m, q, Y, rese, alphaF, r.tables, r.maxColsPrint);
      // The coherence coefficient c becomes sqrt(1 - c^2) over the upper triangle with the
      // diagonal; example c = 0.6 gives 0.8.
      for (int i = 0; i < m; ++i)
        for (int j = i; j < m; ++j) rese[i][j] = std::sqrt(R(1) - rese[i][j] * rese[i][j]);
      break;
    case 9:
      CoheCoefPairwiseMV(m, q, Y, rese, alphaF, r.tables, r.maxColsPrint);
      break;
    case 10:
      QuiSquareMV(m, q, Y, rese, r.tables, r.maxColsPrint);
      break;
    case 11:
      Jaccard(m, q, Y, rese);
      break;
    case 12:
      SimpleMatching(m, q, Y, rese);
      break;
    case 13:
      SokalMichener(m, q, Y, rese);
      break;
    case 14:
      Ochiai(m, q, Y, rese);
      break;
    case 15:
      Sorensen(m, q, Y, rese);
      break;
    case 16:
      MeanSquareContingency(m, q, Y, rese);
      break;
    case 17:
      if constexpr (doubleData) {
        CorrelationMV(m, q, Y, rese);
      } else {
        // Float data: correlation as the cross products of rows centred and scaled to unit length,
        // built in the caller's work matrix or an owned one.
        const WorkCopy<X> w(m, q, work);
        CentredUnitRows(m, q, Y, w.get());
        CrossProductMV(m, q, w.get(), rese);
      }
      break;
    case 18:
      if constexpr (doubleData) {
        ChordDistMV(m, q, Y, rese, work);
      } else {
        const WorkCopy<X> w(m, q, work);
        // Same work-copy rule as code 17; rows are scaled to unit length before the distances are
        // taken.
        NormalizeRowsMV(m, q, Y, w.get());
        EucliDistMV(m, q, w.get(), rese);
      }
      break;
    case 19:
      if constexpr (doubleData) {
        VarnostChodorowski(m, q, Y, rese, nullptr, RoundToFloat(r.k));
      } else {
        VarnostChodorowski(m, q, Y, rese, nullptr, static_cast<float>(r.k));
      }
      break;
    case 20:
      BrayCurtisMV(m, q, Y, rese);
      break;
    case 21: {
      const WorkCopy<X> w(m, q, work);
      CentredUnitRows(m, q, Y, w.get());
      // Only pairs i < j are computed, so the diagonal keeps what rese held; the value
      // HierFactorialEigen returns through its second output pointer is stored.
      for (int i = 0; i < m; ++i)
        for (int j = i + 1; j < m; ++j) {
          double smaller = 0;
          HierFactorialEigen(q, w.get()[i], w.get()[j], nullptr, &smaller, nullptr, nullptr);
          rese[i][j] = static_cast<R>(smaller);
        }
      break;
    }
    case 22:
      // Only the double-data member computes code 22; the float members stop at code 21 before
      // reaching it.
      if constexpr (doubleData) CovarianceMV(m, q, Y, rese);
      break;
    default:
      break;
  }
}

template <class R>
void PostProcess(int m, R** rese, int postProcessing) {
  // 1 squares and 2 takes the root over the upper triangle with the diagonal; any other value
  // leaves the results as they are. Example: 9 becomes 81 or 3.
  if (postProcessing != 1 && postProcessing != 2) return;
  for (int i = 0; i < m; ++i)
    for (int j = i; j < m; ++j) rese[i][j] = postProcessing == 2 ? std::sqrt(rese[i][j]) : rese[i][j] * rese[i][j];
}

template <class R>
void Symmetrise(int m, R** rese) {
  // The measures fill the upper triangle only; it is copied into the lower one, the diagonal
  // untouched.
  for (int i = 0; i < m; ++i)
    for (int j = i + 1; j < m; ++j) rese[j][i] = rese[i][j];
}

template <class X, class R>
int Dispatch(int n, int p, X** x, R** rese, int orientation, int postProcessing, const Request& r, X** work) {
  HandleEventInfoWhere("ResemblanceLib");
  const Oriented<X> data(n, p, x, orientation);
  const int m = data.Objects();
  // A code outside 1..lastCode skips the measure, but post-processing and symmetrising still run
  // on what rese held; the return is 1 in every case.
  if (r.code >= 1 && r.code <= r.lastCode) Measure(m, data.Values(), data.Y(), rese, r, work);
  PostProcess(m, rese, postProcessing);
  Symmetrise(m, rese);
  return 1;
}

Request Make(int code, int* types, double alpha, double k, int gowerOpt, bool tables, int maxCols, int lastCode) {
  // olderGower starts false; only ResemblanceLibOld sets it.
  return Request{code, types, alpha, k, gowerOpt, static_cast<char>(tables ? 1 : 0), maxCols, lastCode, false};
}

template <class X, class C>
int DispatchTripletsT(int n, int p, X** x, C*** cube, int orientation, int code, double alpha, bool tables, int maxCols) {
  HandleEventInfoWhere("ResemblanceLibTriplets");
  const Oriented<X> data(n, p, x, orientation);
  const int m = data.Objects();
  // Only code 7 is computed; any other code returns 1 with cube untouched, though orientation 2
  // still transposes and copies back.
  if (code != 7) return 1;
  MutualEntropyTripletsMV(m, data.Values(), data.Y(), cube, static_cast<float>(alpha), tables ? 1 : 0, maxCols);
  // MutualEntropyTripletsMV fills c[i][j][k] for i <= j <= k; each triple of distinct indices is
  // copied to its other five permutations, while cells with a repeated index out of that order,
  // such as c[1][0][0], are not written.
  for (int i = 0; i < m; ++i)
    for (int j = i + 1; j < m; ++j)
      for (int k = j + 1; k < m; ++k) {
        const C v = cube[i][j][k];
        cube[i][k][j] = cube[j][i][k] = cube[j][k][i] = cube[k][i][j] = cube[k][j][i] = v;
      }
  return 1;
}

}  // namespace

int ResemblanceLib(int n, int p, double** X, double** rese, int orientation, int code, int postProcessing,
                   int* types, double alpha, double k, int gowerOpt, bool tables, double** work, int maxColsPrint) {
  // lastCode 22 makes every code through covariance available; the caller's work matrix is passed
  // on to codes 18 and 21.
  const Request r = Make(code, types, alpha, k, gowerOpt, tables, maxColsPrint, 22);
  return Dispatch(n, p, X, rese, orientation, postProcessing, r, work);
}
int ResemblanceLib(int n, int p, double** X, double** rese, int orientation, int code, int postProcessing,
                   int* types, double alpha, double k, int gowerOpt, bool tables, int maxColsPrint) {
  // Passes a null work matrix, so code 21 allocates its own.
  return ResemblanceLib(n, p, X, rese, orientation, code, postProcessing, types, alpha, k, gowerOpt, tables,
                        static_cast<double**>(nullptr), maxColsPrint);
}
int ResemblanceLib(int n, int p, float** X, double** rese, int orientation, int code, int postProcessing,
                   int* types, double alpha, double k, int gowerOpt, bool tables, int maxColsPrint) {
  // Float data stop at code 21 and never pass a work matrix, so codes 17, 18 and 21 allocate their
  // own.
  const Request r = Make(code, types, alpha, k, gowerOpt, tables, maxColsPrint, 21);
  return Dispatch(n, p, X, rese, orientation, postProcessing, r, static_cast<float**>(nullptr));
}
int ResemblanceLib(int n, int p, float** X, float** rese, int orientation, int code, int postProcessing, int* types,
                   double alpha, double k, int gowerOpt, bool tables, int maxColsPrint) {
  const Request r = Make(code, types, alpha, k, gowerOpt, tables, maxColsPrint, 21);
  return Dispatch(n, p, X, rese, orientation, postProcessing, r, static_cast<float**>(nullptr));
}

int ResemblanceLib(int n, int p, double** X, double** rese, int orientation, int code, int* types, double alpha,
                   double k, int gowerOpt, bool tables) {
  // postProcessing 0: results are neither squared nor rooted.
  return ResemblanceLib(n, p, X, rese, orientation, code, 0, types, alpha, k, gowerOpt, tables);
}
int ResemblanceLib(int n, int p, float** X, double** rese, int orientation, int code, int* types, double alpha,
                   double k, int gowerOpt, bool tables) {
  return ResemblanceLib(n, p, X, rese, orientation, code, 0, types, alpha, k, gowerOpt, tables);
}
int ResemblanceLib(int n, int p, float** X, float** rese, int orientation, int code, int* types, double alpha,
                   double k, int gowerOpt, bool tables) {
  return ResemblanceLib(n, p, X, rese, orientation, code, 0, types, alpha, k, gowerOpt, tables);
}

int ResemblanceLibOld(int n, int p, float** X, float** rese, int orientation, int code, int* types, double alpha,
                      double k, int printOpt, int maxColsPrint) {
  // printOpt 1 turns the tables on; gowerOpt 0, codes only through 20, the older Gower form and no
  // post-processing.
  Request r = Make(code, types, alpha, k, 0, printOpt == 1, maxColsPrint, 20);
  r.olderGower = true;
  return Dispatch(n, p, X, rese, orientation, 0, r, static_cast<float**>(nullptr));
}

int ResemblanceLibTriplets(int n, int p, float** X, float*** cube, int orientation, int code, int*, double alpha,
                           bool tables, int maxColsPrint) {
  // The unnamed int* is ignored.
  return DispatchTripletsT(n, p, X, cube, orientation, code, alpha, tables, maxColsPrint);
}
int ResemblanceLibTriplets(int n, int p, double** X, double*** cube, int orientation, int code, int*, double alpha,
                           bool tables, int maxColsPrint) {
  return DispatchTripletsT(n, p, X, cube, orientation, code, alpha, tables, maxColsPrint);
}
