/*
 * Implements dense row-pointer matrix routines as templates, and each exported overload is a
 * one-line forwarder that fixes the element types. Every product goes through Product, which
 * checks the inner sizes, passes its name to HandleEventInfoWhere and then picks a CellRule. Plain
 * sums run row by row. kMarkEmpty runs the same sums and then revisits the cells that are exactly
 * zero. kWeightMean goes cell by cell because it needs a weight for each cell. TermOf sets the
 * precision of each term, and each cell's running sum is rounded to C's type after every term.
 */
#include "numeric/matrix_algebra.hpp"

#include <type_traits>

#include "base/progress.hpp"
#include "base/missing.hpp"

namespace {

// A term is computed in double when either operand is double, else in float.
template <class TA, class TB>
using TermOf = std::conditional_t<std::is_same_v<TA, double> || std::is_same_v<TB, double>, double, float>;

// What a product does beyond the common rule.
enum class CellRule {
  kSum,         // sum of the present terms
  kMarkEmpty,   // ... and -999 when a term was skipped and the sum is exactly 0
  kWeightMean,  // sum of the present terms divided by the sum of their B values
};

// The mask is tested inside the inner loop, so a column that is not selected keeps the 0 written
// at the start of its row.
template <class TA, class TB, class TC>
void SumRowByRow(int rowsA, int colsA, int colsB, TA** A, TB** B, TC** C, const int* mask) {
  using Term = TermOf<TA, TB>;
  // Each cell still receives its terms in index order k = 0, 1, ..., so the
  // result is that of the cell-by-cell sum; the loop order only keeps B's rows
  // and C's row contiguous in the inner loop.
  for (int i = 0; i < rowsA; ++i) {
    TC* c = C[i];
    // The row must be zeroed first because the terms are added into C in place across the whole k
    // loop.
    for (int j = 0; j < colsB; ++j) c[j] = 0;
    for (int k = 0; k < colsA; ++k) {
      const TA a = A[i][k];
      // A missing A[i][k] drops term k from every cell of row i at once.
      if (IsMissing(a)) continue;
      const TB* b = B[k];
      for (int j = 0; j < colsB; ++j) {
        if (mask && mask[j] != 1) continue;
        if (IsMissing(b[j])) continue;
        const Term term = static_cast<Term>(a) * static_cast<Term>(b[j]);
        // The cast rounds the running sum to TC after each term, even when Term is double.
        c[j] = static_cast<TC>(c[j] + term);
      }
    }
  }
}

// Product reaches this function only with kWeightMean. It accumulates one cell at a time so that
// the sum, the total of the B values and the skipped count all belong to that cell.
template <class TA, class TB, class TC>
void CellByCell(int rowsA, int colsA, int colsB, TA** A, TB** B, TC** C, const int* mask, CellRule rule) {
  using Term = TermOf<TA, TB>;
  for (int i = 0; i < rowsA; ++i) {
    for (int j = 0; j < colsB; ++j) {
      C[i][j] = 0;
      // A column that is not selected keeps 0 and skips the rule, so kWeightMean never writes -999
      // into it.
      if (mask && mask[j] != 1) continue;
      TC sum = 0;
      // weight is kept in double whatever TC is; for example, B values 2 and 3 with terms summing
      // to 10 give 10 / 5 = 2.
      double weight = 0;
      int skipped = 0;
      for (int k = 0; k < colsA; ++k) {
        const TA a = A[i][k];
        const TB b = B[k][j];
        if (IsMissing(a) || IsMissing(b)) {
          ++skipped;
          continue;
        }
        sum = static_cast<TC>(sum + static_cast<Term>(a) * static_cast<Term>(b));
        // Only the B values of included terms enter the divisor, so a term skipped for a missing A
        // does not add its B value.
        weight += static_cast<double>(b);
      }
      if (rule == CellRule::kMarkEmpty) {
        C[i][j] = (skipped > 0 && sum == 0) ? kMissing<TC> : sum;
      } else if (rule == CellRule::kWeightMean) {
        // A zero weight gives -999, whether no term was included or the B values cancel, for
        // example 2 and -2.
        C[i][j] = weight == 0 ? kMissing<TC> : static_cast<TC>(sum / weight);
      } else {
        C[i][j] = sum;
      }
    }
  }
}

template <class TA, class TB, class TC>
int Product(int rowsA, int colsA, int rowsB, int colsB, TA** A, TB** B, TC** C, const int* mask,
            CellRule rule = CellRule::kSum) {
  // Mismatched inner sizes return 1 before HandleEventInfoWhere is called or any cell of C is
  // touched.
  if (colsA != rowsB) return 1;
  HandleEventInfoWhere("MatrixProd");
  if (rule == CellRule::kSum) {
    SumRowByRow(rowsA, colsA, colsB, A, B, C, mask);
  } else if (rule == CellRule::kMarkEmpty) {
    // The sums row by row (the same terms in the same order), then the rare
    // cells whose sum is exactly 0 are checked for a skipped term.
    SumRowByRow(rowsA, colsA, colsB, A, B, C, mask);
    for (int i = 0; i < rowsA; ++i)
      for (int j = 0; j < colsB; ++j) {
        // Only selected cells whose sum is exactly 0 are rescanned, so a nonzero sum keeps its
        // value even when some of its terms were skipped.
        if (C[i][j] != 0 || (mask && mask[j] != 1)) continue;
        for (int k = 0; k < colsA; ++k)
          if (IsMissing(A[i][k]) || IsMissing(B[k][j])) {
            C[i][j] = kMissing<TC>;
            break;
          }
      }
  } else {
    CellByCell(rowsA, colsA, colsB, A, B, C, mask, rule);
  }
  return 0;
}

template <class TA, class TT>
void Transpose(int n, int p, TA** A, TT** T) {
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < p; ++j) T[j][i] = static_cast<TT>(A[i][j]);
}

template <class T>
void TransposeSquare(int n, T** A, T** B) {
  // When A and B are the same matrix, a copying transpose would read cells it had already
  // overwritten. The pairs below the diagonal are therefore swapped, each pair once, and the
  // diagonal stays as it was.
  if (A == B) {
    for (int i = 1; i < n; ++i)
      for (int j = 0; j < i; ++j) {
        const T t = A[i][j];
        A[i][j] = A[j][i];
        A[j][i] = t;
      }
    return;
  }
  // For distinct matrices the transpose is a plain element-by-element copy into B.
  Transpose(n, n, A, B);
}

template <class T>
void Copy(int n, int p, T** A, T** B) {
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < p; ++j) B[i][j] = A[i][j];
}

template <class T>
T Trace(int n, T** A) {
  HandleEventInfoWhere("MatrixTrace");
  T sum = 0;
  for (int i = 0; i < n; ++i) sum += A[i][i];
  return sum;
}

template <class T, class U>
T Dot(int n, T* x, U* y) {
  T sum = 0;
  // Each y[i] is converted to T before the multiply, so the int form multiplies and sums in float.
  for (int i = 0; i < n; ++i) sum += x[i] * static_cast<T>(y[i]);
  return sum;
}

template <class T>
int Outer(int n, int p, T* x, T* y, T** M) {
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < p; ++j) M[i][j] = x[i] * y[j];
  // Returns 1 whatever the sizes are, while the other routines return 0 when they succeed.
  return 1;
}

template <class T>
int ScaleMatrix(int n, int p, T s, T** A, T** B) {
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < p; ++j) B[i][j] = IsMissing(A[i][j]) ? kMissing<T> : s * A[i][j];
  return 0;
}

template <class T>
int ScaledSum(int rowsA, int colsA, int rowsB, int colsB, T** A, T** B, T** C, int k) {
  if (rowsA != rowsB || colsA != colsB) return 1;
  HandleEventInfoWhere("MatrixSum");
  // k is converted to T once; -999 gets no special handling, and for example k = -1 gives C = A -
  // B.
  const T factor = static_cast<T>(k);
  for (int i = 0; i < rowsA; ++i)
    for (int j = 0; j < colsA; ++j) C[i][j] = B[i][j] * factor + A[i][j];
  return 0;
}

// Copies the triangle named by fromUpper onto the other one.
template <class T>
void Mirror(int n, T** M, bool fromUpper, const char* name) {
  HandleEventInfoWhere(name);
  // Each pair i < j is visited once, and the diagonal is never written.
  for (int i = 0; i < n - 1; ++i)
    for (int j = i + 1; j < n; ++j) {
      if (fromUpper) {
        M[j][i] = M[i][j];
      } else {
        M[i][j] = M[j][i];
      }
    }
}

}  // namespace

int MatrixProd(int rowsA, int colsA, int rowsB, int colsB, float** A, float** B, float** C) {
  return Product(rowsA, colsA, rowsB, colsB, A, B, C, nullptr);
}
int MatrixProd(int rowsA, int colsA, int rowsB, int colsB, double** A, double** B, double** C) {
  return Product(rowsA, colsA, rowsB, colsB, A, B, C, nullptr);
}
int MatrixProd(int rowsA, int colsA, int rowsB, int colsB, double** A, float** B, float** C) {
  return Product(rowsA, colsA, rowsB, colsB, A, B, C, nullptr);
}
int MatrixProd(int rowsA, int colsA, int rowsB, int colsB, double** A, double** B, float** C) {
  return Product(rowsA, colsA, rowsB, colsB, A, B, C, nullptr);
}

int MatrixProdMV(int rowsA, int colsA, int rowsB, int colsB, float** A, float** B, float** C) {
  return Product(rowsA, colsA, rowsB, colsB, A, B, C, nullptr);
}
int MatrixProdMV(int rowsA, int colsA, int rowsB, int colsB, double** A, double** B, double** C) {
  return Product(rowsA, colsA, rowsB, colsB, A, B, C, nullptr);
}
int MatrixProdMV(int rowsA, int colsA, int rowsB, int colsB, double** A, float** B, float** C) {
  // This is the only product that uses kMarkEmpty, so it alone writes -999 into cells that are
  // exactly zero after a skipped term.
  return Product(rowsA, colsA, rowsB, colsB, A, B, C, nullptr, CellRule::kMarkEmpty);
}
int MatrixProdMV(int rowsA, int colsA, int rowsB, int colsB, float** A, double** B, double** C) {
  return Product(rowsA, colsA, rowsB, colsB, A, B, C, nullptr);
}
int MatrixProdMV(int rowsA, int colsA, int rowsB, int colsB, float** A, double** B, float** C) {
  return Product(rowsA, colsA, rowsB, colsB, A, B, C, nullptr);
}
int MatrixProdMV(int rowsA, int colsA, int rowsB, int colsB, double** A, float** B, double** C) {
  return Product(rowsA, colsA, rowsB, colsB, A, B, C, nullptr);
}
int MatrixProdMV(int rowsA, int colsA, int rowsB, int colsB, float** A, float** B, double** C) {
  return Product(rowsA, colsA, rowsB, colsB, A, B, C, nullptr);
}

// The mask is passed on without a check; Product treats a null mask as selecting every column.
int MatrixProdSelect(int rowsA, int colsA, int rowsB, int colsB, float** A, float** B, float** C, const int* mask) {
  return Product(rowsA, colsA, rowsB, colsB, A, B, C, mask);
}
int MatrixProdSelect(int rowsA, int colsA, int rowsB, int colsB, double** A, double** B, double** C,
                     const int* mask) {
  return Product(rowsA, colsA, rowsB, colsB, A, B, C, mask);
}

int MatrixProdSelectMV(int rowsA, int colsA, int rowsB, int colsB, float** A, float** B, float** C,
                       const int* mask) {
  return Product(rowsA, colsA, rowsB, colsB, A, B, C, mask);
}
int MatrixProdSelectMV(int rowsA, int colsA, int rowsB, int colsB, double** A, double** B, double** C,
                       const int* mask) {
  return Product(rowsA, colsA, rowsB, colsB, A, B, C, mask);
}
int MatrixProdSelectMV(int rowsA, int colsA, int rowsB, int colsB, double** A, float** B, float** C,
                       const int* mask) {
  return Product(rowsA, colsA, rowsB, colsB, A, B, C, mask);
}
int MatrixProdSelectMV(int rowsA, int colsA, int rowsB, int colsB, double** A, float** B, double** C,
                       const int* mask) {
  return Product(rowsA, colsA, rowsB, colsB, A, B, C, mask);
}
int MatrixProdSelectMV(int rowsA, int colsA, int rowsB, int colsB, double** A, double** B, float** C,
                       const int* mask) {
  return Product(rowsA, colsA, rowsB, colsB, A, B, C, mask);
}

int MatrixProdSelectMV_Adjust(int rowsA, int colsA, int rowsB, int colsB, double** A, float** B, double** C,
                              const int* mask) {
  // This is the only kWeightMean caller: each selected cell becomes the sum of its terms divided
  // by the sum of its included B values.
  return Product(rowsA, colsA, rowsB, colsB, A, B, C, mask, CellRule::kWeightMean);
}

void TransposeMatrix(int n, int p, float** A, float** T) { Transpose(n, p, A, T); }
void TransposeMatrix(int n, int p, double** A, double** T) { Transpose(n, p, A, T); }
void TransposeMatrix(int n, int p, float** A, double** T) { Transpose(n, p, A, T); }
void TransposeSqMatrix(int n, float** A, float** B) { TransposeSquare(n, A, B); }
void TransposeSqMatrix(int n, double** A, double** B) { TransposeSquare(n, A, B); }
void TransposeSqMatrix(int n, int** A, int** B) { TransposeSquare(n, A, B); }
void CopyMatrix(int n, int p, double** A, double** B) { Copy(n, p, A, B); }
void CopyMatrix(int n, int p, float** A, float** B) { Copy(n, p, A, B); }

float MatrixTrace(int n, float** A) { return Trace(n, A); }
double MatrixTrace(int n, double** A) { return Trace(n, A); }
float VectorProd(int n, float* x, float* y) { return Dot(n, x, y); }
double VectorProd(int n, double* x, double* y) { return Dot(n, x, y); }
float VectorProd(int n, float* x, int* y) { return Dot(n, x, y); }
int VectorOuterProd(int n, int p, double* x, double* y, double** M) { return Outer(n, p, x, y, M); }
int VectorOuterProd(int n, int p, float* x, float* y, float** M) { return Outer(n, p, x, y, M); }
int ScalarMatrixProd(int n, int p, float s, float** A, float** B) { return ScaleMatrix(n, p, s, A, B); }
int ScalarMatrixProd(int n, int p, double s, double** A, double** B) { return ScaleMatrix(n, p, s, A, B); }
// k multiplies B, not A.
int MatrixSum(int rowsA, int colsA, int rowsB, int colsB, double** A, double** B, double** C, int k) {
  return ScaledSum(rowsA, colsA, rowsB, colsB, A, B, C, k);
}
int MatrixSum(int rowsA, int colsA, int rowsB, int colsB, float** A, float** B, float** C, int k) {
  return ScaledSum(rowsA, colsA, rowsB, colsB, A, B, C, k);
}
// true copies the upper triangle down, false copies the lower triangle up, and the name is what
// HandleEventInfoWhere receives.
void UpperToLowerMatrix(int n, float** M) { Mirror(n, M, true, "UpperToLowerMatrix"); }
void UpperToLowerMatrix(int n, double** M) { Mirror(n, M, true, "UpperToLowerMatrix"); }
void LowerToUpperMatrix(int n, float** M) { Mirror(n, M, false, "LowerToUpperMatrix"); }
void LowerToUpperMatrix(int n, double** M) { Mirror(n, M, false, "LowerToUpperMatrix"); }
