// Comparison of two symmetric resemblance matrices between the same n objects
// reduced to one number: the Mantel correlation and its stress, distances,
// covariance, partial, double-zero-adjusted, rank and cosine forms; and a
// fixed-side form of the Mantel correlation for permutation tests.
//
// Conventions: every member reads only the strict upper triangle of each
// matrix, the cells (i, j) with 0 <= i < j < n, visited row by row (i
// ascending, j ascending); the diagonal and the lower triangle are never read.
// m = n(n - 1)/2 is the number of pairs. Inputs are never modified. Only
// MatrixCorr, MatrixStress and the fixed-side form know the missing value
// -999 (exact equality; a NaN counts as present and propagates): a pair with
// -999 on either side is left out. MatrixCorrAdj and MatrixProdMomentAdj
// leave out double zeros (both values nearer to 0 than 1e-6). Every other
// member takes each cell as a number. Overloads are named type of A / type of
// B -> result. Degenerate inputs give fixed values: 0 for the correlations,
// the covariance and the distances when n < 2, -1 for the Kruskal stress, and
// 0 for every correlation whose sums of squares include a 0.
#pragma once

#include <memory>
#include <vector>

#include "base/arrays.hpp"

// Pearson correlation of the two triangles (Mantel r) over the pairs where
// neither value is -999, by two passes (means, then the three sums of
// co-deviations). Float/float holds means and sums in float and forms the
// root and quotient in double; float/double converts A to double.
float MatrixCorr(int n, float** A, float** B);
double MatrixCorr(int n, double** A, double** B);
double MatrixCorr(int n, float** A, double** B);
// MatrixCorr(n, A, C) and MatrixCorr(n, B, C) of the double member, bit for
// bit, with the passes of the two run side by side (a permutation test that
// correlates two moving matrices with a third), and MatrixCorr(n, A, B) too
// when rAB is not null; with a -999 anywhere they are computed one after the
// other.
void MatrixCorrSharedSide(int n, double** A, double** B, double** C, double* rAC, double* rBC,
                          double* rAB = nullptr);
// Pearson's r from the sums of MatrixCorr's second pass (the squared
// deviations of each side and their products): what MatrixCorr returns for
// them, 0 when a sum of squares is 0.
double MantelFromSums(double squaresA, double squaresB, double products);
// MatrixCorr's two passes over the pairs among some of the n objects (the
// kept ones, ascending), as on matrices whose every other pair is -999: the
// kept pairs' deviations from their mean, in the order MatrixCorr visits
// them, into `deviations` (m (m - 1) / 2 entries for m kept objects) and
// their sum of squares. False, with nothing formed, when a kept pair is
// -999. MantelFromSums of two such sides' squares and of the sum of their
// deviations' products, taken in that order, is MatrixCorr of the two
// matrices with -999 at every pair not kept, bit for bit.
bool KeptPairDeviations(const std::vector<int>& kept, double** m, double* deviations, double* squares);
// 1 - r^2 with r from MatrixCorr of the same overload (1 when n < 2).
float MatrixStress(int n, float** A, float** B);
double MatrixStress(int n, double** A, double** B);
// sqrt(sum (a - b)^2 / sum ((a + b)/2)^2), wholly in the element type; -1
// when n < 2 or the denominator is 0.
float MatrixStressKruskal(int n, float** A, float** B);
double MatrixStressKruskal(int n, double** A, double** B);
// sum |a - b| in the element type.
float MatrixAbsValDist(int n, float** A, float** B);
double MatrixAbsValDist(int n, double** A, double** B);
// sqrt(sum (a - b)^2) (the sum itself when it is not > 0).
float MatrixEudDist(int n, float** A, float** B);
double MatrixEudDist(int n, double** A, double** B);
// Chord distance: each triangle copied to float and scaled to unit length
// (a zero triangle stays zero), then the Euclidean distance (float squared
// differences summed in the result type).
float MatrixDist(int n, float** A, float** B);
double MatrixDist(int n, double** A, double** B);
// Covariance of the two triangles over all m cells, divisor m - 1; 0 when
// n < 2 and when n = 2 (one pair gives no covariance). Float: means and sums
// in float.
float MatrixCov(int n, float** A, float** B);
double MatrixCov(int n, double** A, double** B);
// r(AB.C) = (rAB - rAC rBC) / (sqrt(1 - rBC^2) sqrt(1 - rAC^2)) from the
// three triangle correlations (each 0 when one of its sums of squares is 0);
// 0 when n < 2 and when rAC or rBC is +1 or -1 (the denominator is not > 0).
// Float: sums in float, each r formed in double and stored in float, the
// quotient in double.
float PartialMatrixCorr(int n, float** A, float** B, float** C);
double PartialMatrixCorr(int n, double** A, double** B, double** C);
// As MatrixCorr over the pairs that are not double zeros (|a| < 1e-6 and
// |b| < 1e-6, tested in double); -999 is a number here.
float MatrixCorrAdj(int n, float** A, float** B);
double MatrixCorrAdj(int n, double** A, double** B);
// The same pairs and passes: *ssA = Saa, *ssB = Sbb, returns Sab; both twins
// hold means and sums in float (the double twin rounds after every addition).
// n < 2: 0 through both pointers and 0.
float MatrixProdMomentAdj(int n, float* ssA, float* ssB, float** A, float** B);
double MatrixProdMomentAdj(int n, double* ssA, double* ssB, double** A, double** B);
// Spearman: 1 - 6 d^2 / (m^3 - m) on the midranks of the two triangles (float
// work copies, no tie correction); 0 when n <= 2 (m^3 - m would be 0).
float MatrixRankCorr(int n, float** A, float** B);
double MatrixRankCorr(int n, double** A, double** B);
// Cosine of the angle between the raw triangles; float sums in float, root
// and quotient in double.
float MatrixCos(int n, float** A, float** B);
double MatrixCos(int n, double** A, double** B);

// The Mantel correlation against one matrix that stays fixed while the other
// changes, as the permutation tests compute it: the fixed side's triangle is
// centred once (two passes, in double) and its -999 pairs are kept as a mask;
// each call then makes one pass over the moving triangle (the moving sums are
// shifted by one of its values, so large offsets lose nothing) and allocates
// nothing. The value is MatrixCorr(n, moving, fixed) of the double members
// (float data are widened) within about 1e-12 relative; the observed
// statistic must be computed through the same object as the random ones.
// When the moving triangle holds -999 the call falls back to the two-pass
// computation over the pairs present on both sides.
//
// A side without variance over the pairs taken gives 0, as MatrixCorr does,
// and *computable (when given) is set false; it is also false for n < 2. The
// fixed side has a variance only where its present pairs vary beyond
// rounding (PairsVaryBeyondRounding, resemblance/spread.hpp), decided once
// when it is fixed: pairs equal in exact arithmetic that differ in their
// last bits correlate with nothing.
// The permuted forms read the moving matrix with its objects rearranged by a
// permutation list of 1-based object numbers (position i receives object
// list[i], as RndList draws them), reading each pair from the moving upper
// triangle; a list that is not a permutation of 1..n gives NaN and
// computable false. The fixed matrix is copied: the caller may release it.
// A moving matrix given a row at a time, for a caller that forms its values
// rather than store them: Row(a, row) writes row[b] = M[a][b] for b = a + 1
// .. n - 1 (the other entries are not read). The rows are asked for in order,
// possibly more than once (a -999 asks for a second pass).
class MovingRows {
 public:
  virtual void Row(int a, double* row) = 0;

 protected:
  ~MovingRows() = default;
};

// A fixed triangle given a row at a time, for a caller that forms its
// values rather than store them: Row(a) returns row a of doubles (entries
// a + 1 .. n - 1 read), valid until the next call. The rows are asked for
// in order, possibly more than once.
class FixedRows {
 public:
  virtual const double* Row(int a) = 0;

 protected:
  ~FixedRows() = default;
};

class MatrixCorrFixedSide {
 public:
  MatrixCorrFixedSide(int n, float** fixed);
  MatrixCorrFixedSide(int n, double** fixed);
  // A side of n objects fixed on nothing yet: Fix or FixValues first.
  explicit MatrixCorrFixedSide(int n) : n_(n > 0 ? n : 0) {}

  int size() const { return n_; }
  // The side fixed again, on another matrix between the same n objects, in
  // the storage it holds (nothing allocated unless the new one has a -999
  // where none before had one).
  void Fix(float** fixed);
  void Fix(double** fixed);
  // The side fixed on its values alone, for a caller whose every moving
  // triangle holds a -999: each call is then the two-pass computation over
  // the pairs present on both sides, as Corr gives it for such a triangle,
  // and the deviations of the fixed side are not formed. The matrix is not
  // copied: it must stay as it is while the side is used. Whether it varies
  // is whether its present pairs vary beyond rounding.
  void FixValues(float** fixed);
  void FixValues(double** fixed);
  // The same of the rows `rows` forms (which must outlive the side's use).
  void FixRows(FixedRows* rows);
  // False when the fixed triangle has no variance beyond rounding over its
  // present pairs (every call then gives 0, not computable).
  bool FixedHasVariance() const { return valuesOnly_ ? varies_ : sbb_ > 0; }

  double Corr(float** moving, bool* computable = nullptr) const;
  double Corr(double** moving, bool* computable = nullptr) const;
  double Corr(float** moving, const int* list, bool* computable = nullptr);
  double Corr(double** moving, const int* list, bool* computable = nullptr);
  // Corr of the double matrix whose rows `rows` forms, each into `row` (n
  // entries of the caller's), with the same bits as Corr of the matrix.
  double Corr(MovingRows& rows, double* row, bool* computable = nullptr) const;
  // MatrixCorr(n, F, moving) of the double member bit for bit, F the fixed
  // triangle, whatever the side was fixed on (a matrix, its values or its
  // rows): the two passes over the pairs present on both sides, a side
  // without variance included.
  double TwoPassCorr(double** moving) const;

  // The permuted form reads the moving matrix in its own object order, so
  // its sums do not depend on the list: Keep forms them once for a double
  // matrix that then stays unchanged while many lists rearrange it, and
  // Corr(kept, list) equals Corr(kept.matrix, list) bit for bit, forming
  // only the cross products. With -999 in the matrix, a fixed side with
  // -999 or no list it is that call.
  struct KeptMoving {
    double** matrix = nullptr;
    double sum = 0, squares = 0;
    bool missing = true;
  };
  KeptMoving Keep(double** moving) const;
  double Corr(const KeptMoving& moving, const int* list, bool* computable = nullptr);
  // The same with the inverse of the list formed in `inverse` (n entries of
  // the caller's): the object is only read, so threads may share it, each
  // with its own inverse.
  double Corr(const KeptMoving& moving, const int* list, int* inverse, bool* computable = nullptr) const;

 private:
  double FromSums(const double sums[3], bool* computable) const;
  template <class T>
  void Prepare(T** fixed);
  template <class T>
  void PrepareValues(T** fixed);
  void OnValues();
  template <class M>
  double CorrT(M moving, const int* list, int* inverse, bool* computable) const;
  template <bool Permuted, bool Masked, class M>
  bool OnePass(M moving, const int* inverse, double sums[3]) const;
  template <class M>
  double Fallback(M moving, const int* list, bool* computable) const;
  template <class M, class F, class StartRow>
  double Fallback(M moving, const int* list, bool* computable, F fixedValue, StartRow startRow) const;
  bool Invert(const int* list, int* inverse) const;

  int n_ = 0;
  bool masked_ = false;
  bool valuesOnly_ = false, varies_ = false;  // FixValues
  float** valuesF_ = nullptr;                  // the matrix FixValues reads
  double** valuesD_ = nullptr;
  FixedRows* rows_ = nullptr;                  // or the rows FixRows reads
  double sbb_ = 0;     // sum of squared deviations of the fixed side
  double sumDev_ = 0;  // sum of its centred values (0 up to rounding)
  double pairs_ = 0;   // number of fixed pairs present
  OwnedMatrix<double> dev_;     // centred fixed values, both triangles, 0 where missing
  OwnedMatrix<double> weight_;  // 1 where the fixed pair is present (masked_ only)
  OwnedMatrix<double> value_;   // the fixed values, both triangles, -999 kept
  OwnedVector<int> inverse_;    // inverse of the last permutation list (the forms without one given)
};

// The agreement of two resemblance matrices between only two communities,
// from their single pair of values (a from one matrix, b from the other):
// 1 - |a - b| / max(|a|, |b|); equal values (0 and 0 included) give 1. A
// -999 on either side gives what the caller's rule says: not computable
// (NaN, the joint permutation test) or no agreement (0, the trait ranking).
enum class MissingPairRule { kNotComputable, kNoAgreement };
double TwoCommunityAgreement(double a, double b, MissingPairRule missing);

// r(A, B) between two resemblance matrices between n communities: the Mantel
// correlation (MatrixCorr) of the upper triangles with at least 3
// communities, TwoCommunityAgreement of the entries [0][1] with the missing
// rule given for 2, 0 below.
double CommunityCorr(int n, float** a, float** b, MissingPairRule missing = MissingPairRule::kNoAgreement);
double CommunityCorr(int n, double** a, double** b, MissingPairRule missing = MissingPairRule::kNoAgreement);
double CommunityCorr(int n, float** a, double** b, MissingPairRule missing = MissingPairRule::kNoAgreement);

// r(F, M) against one resemblance matrix F between communities that stays
// fixed while M changes: MatrixCorrFixedSide with at least 3 communities, the
// two-community agreement with 2 (F[0][1] kept), 0 below. *computable (when
// given) is false when a side has no variance (3 communities or more), when
// the two-community agreement is NaN, and below 2 communities.
class FixedCommunityCorr {
 public:
  FixedCommunityCorr() = default;
  // Fixed again on a matrix between as many communities, it keeps its
  // storage.
  void Fix(int n, float** fixed, MissingPairRule missing = MissingPairRule::kNoAgreement);
  void Fix(int n, double** fixed, MissingPairRule missing = MissingPairRule::kNoAgreement);
  // On F's values alone (MatrixCorrFixedSide::FixValues), for a caller whose
  // every moving matrix holds a -999 (F is read where it stands).
  void FixValues(int n, float** fixed, MissingPairRule missing = MissingPairRule::kNoAgreement);
  void FixValues(int n, double** fixed, MissingPairRule missing = MissingPairRule::kNoAgreement);
  void FixRows(int n, FixedRows* rows, MissingPairRule missing = MissingPairRule::kNoAgreement);
  double Corr(float** moving, bool* computable = nullptr) const;
  double Corr(double** moving, bool* computable = nullptr) const;
  // The same of the rows `rows` forms into `row` (n entries of the caller's).
  double Corr(MovingRows& rows, double* row, bool* computable = nullptr) const;
  // The plain Mantel correlation MatrixCorr(n, F, moving) with at least 3
  // communities (MatrixCorrFixedSide::TwoPassCorr), 0 below: no
  // two-community rule.
  double PlainCorr(double** moving) const;
  // False only when F has no variance beyond rounding over its present
  // pairs (3 communities or more): a single pair of two communities has no
  // variance to lack.
  bool FixedHasVariance() const { return !side_ || side_->FixedHasVariance(); }

 private:
  template <class T>
  void FixT(int n, T** fixed, MissingPairRule missing, bool values);
  template <class U>
  double CorrT(U** moving, bool* computable) const;
  int n_ = 0;
  double pair_ = 0;  // F[0][1] (2 communities)
  MissingPairRule missing_ = MissingPairRule::kNoAgreement;
  std::unique_ptr<MatrixCorrFixedSide> side_;
};
