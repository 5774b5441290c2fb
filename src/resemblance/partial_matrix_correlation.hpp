// Partial matrix correlation: the association between two data matrices A
// (n x p) and B (n x q) on the same n objects after what a set of control
// matrices explains has been removed from each. A and B are replaced by their
// residuals after a regression on the leading principal components of the
// correlation matrix of the pooled control columns (at most
// trunc((n - 2) / overfitFactor) components), and the residual matrices are
// compared by the RV coefficient (measure 3) or the Procrustes correlation
// (measure 2); any other measure gives 0.
//
// Conventions: row-pointer matrices, indices from 0, rows are objects; inputs
// are never modified. A control is (number of columns, selection, matrix): a
// column is pooled when its selection entry is exactly 1, or always when the
// selection is null. Missing value -999: a column of A or B with missing
// cells is fitted on its present rows only and its missing residuals take no
// part in the coefficient, as in the coefficients themselves. An object with
// a value of each control keeps its row: a missing control cell takes its
// column's mean over the present cells (centred, 0: it adds nothing to any
// product), so the components, their number and the objects counted are
// those of all n rows; an object without any value of some control's columns
// that vary (one that keeps a column, below) has no residuals (-999, which
// take no part in the coefficient; the callers leave
// such objects out beforehand where a statistic must not count them). A control column that does not vary beyond rounding
// (VariesBeyondRounding, resemblance/spread.hpp; a column without any present cell too)
// removes nothing and leaves the controls: a partial with it is the partial
// without it, whatever the order of the objects or of their sums. Without
// control columns the residuals are the centred A and B and the result is
// the plain coefficient.
// A side that its controls explain entirely (its residuals keep no spread
// beyond rounding: ExplainedByControls below) gives 0, the value of a Mantel
// partial whose control correlation is 1, never the coefficient of the
// rounding left (which changes with the order of the objects or the sums).
// So does a side that lies in its controls' span: its residuals on their
// whole span (every component whose eigenvalue exceeds kSpanShare of their
// sum, whatever the limit on the number of components: a direction dropped
// below 1e-8 of the sum or beyond the limit still counts), or on one
// control's alone (its own components and span: ControlParts below), keep
// no spread beyond rounding. That is decided wherever those columns leave
// room: fewer span directions than the objects with a value of them less one
// (and than the rows each column of the side is fitted on less one). Where
// they reach it every side fits them and the decision tells nothing: the
// span is cut to the limit, as the components are. The limit keeps a
// regression from over-fitting, not a side the controls explain exactly
// from being explained: where the side is not explained the components (at
// most trunc((n - 2) / overfitFactor)) compute the coefficient, however
// much of the side they leave where the limit drops a direction of the
// span. Each is decided before the coefficient's division.
// The components themselves fit a column of A or B that has values on no
// more objects than they number plus one (an environmental variable
// measured at a few sites), whatever its values: its residuals vanish
// without telling anything, so that side is not taken as explained by them
// and, unless a side is explained (the other by the controls, or either by
// one control alone that leaves its columns room: ControlParts), the result
// is NaN. So is a side whose residuals the components leave one direction:
// every column with a value at the same objects, no more of them than the
// components plus two (without components, two), where its values only
// scale a direction those objects and the components fix, and set its
// sign, to which RV and Procrustes are blind (LeavesOneDirectionFor).
// A result that cannot be computed is NaN (see the coefficients; also a
// negative size, a negative column count, a missing control matrix, or a
// control count that differs from the triples given).
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <span>
#include <type_traits>
#include <vector>

#include "base/arrays.hpp"
#include "base/missing.hpp"
#include "resemblance/regression.hpp"
#include "resemblance/rv_procrustes.hpp"
#include "resemblance/spread.hpp"

// The share of a side's spread its residuals must keep to count as not
// explained by the controls: a residual sum of squares at most this share of
// the side's sum of squares before them is rounding. The residuals of a side
// that is an exact function of the controls keep about 1e-31 of it (1e-16
// of its norm), and where the residual sum of squares is formed from
// differences of cross products (the Gram form below) about 1e-15; a Mantel
// partial gives 0 from a control correlation within 1e-9 of 1, a residual
// share 1 - r^2 below 2e-9. 1e-10 lies between: five orders above any
// rounding, and stricter than the Mantel rule.
constexpr double kExplainedShare = 1e-10;

// The share of the sum of the eigenvalues of the controls' correlation
// matrix above which a component is a direction of the controls, not
// rounding, for the whole span of ExplainedByControls: columns that are an
// exact combination of others leave eigenvalues of about 1e-16 of the sum,
// a real direction dropped below the 1e-8 of the components is kept. A side
// that lies in the controls' span keeps about the eigenvalue's share of its
// sum of squares on such a direction, so one below 1e-12 leaves less than
// kExplainedShare.
constexpr double kSpanShare = 1e-12;

// The sum over the p columns of M (n rows) of the squared deviations of the
// present values from their column's mean (-999 left out).
double CentredSquares(int n, int p, double** M);

// The sum of squares of the present cells of M (n rows, p columns, row by
// row): the centred sum of squares of residuals, which the fit (with its
// intercept) leaves centred.
double PresentSquares(int n, int p, double** M);

// True when residuals whose centred sum of squares is `after` keep no spread
// beyond rounding of a side whose sum was `before` (> 0) before the
// controls: the side is explained by them, its partials are 0.
inline bool ExplainedByControls(double before, double after) {
  return before > 0 && std::isfinite(before) && after <= kExplainedShare * before;
}

// Column j of m (n rows) into column `to` of out, each missing cell given
// the mean of the present ones (left missing without any): the rule of a
// control's missing cells, also that of T as a side whose controls are
// others.
void ColumnWithMissingAtMean(int n, double** m, int j, double** out, int to);

struct ControlMatrix {
  int columns = 0;
  const int* selection = nullptr;
  double** matrix = nullptr;
  // The values that decide which columns vary (VariesBeyondRounding), when
  // `matrix` holds them shifted (each column less a constant, so that a tiny
  // variation is not lost to cancellation): the same missing cells, the
  // real values. Null: `matrix`.
  double** spread = nullptr;
};

// Whether a control's selected columns vary beyond rounding (HasSpread of
// the values that decide it).
inline bool HasSpread(int n, const ControlMatrix& c) {
  return HasSpread(n, c.columns, c.selection, c.spread ? c.spread : c.matrix);
}

// The components of one set of controls, formed once for several partials
// (those of one arrangement in a permutation test): the pooled control
// columns and their retained component scores. The residuals of any matrix
// on them are, bit for bit, those PartialMatrixCorrelation takes. Storage is
// kept between calls (the regression of the numerical core keeps its own
// work storage per call).
class PartialMatrixControls {
 public:
  // False, and no components, for a negative size, a negative column count,
  // a missing control matrix or more than 2^30 pooled columns.
  bool Prepare(int n, std::span<const ControlMatrix> controls, double overfitFactor);
  bool Prepared() const { return prepared_; }
  // out (n x p, allocated by the caller) = the residuals of A on the
  // components; *before (when given) = A's centred sum of squares over the
  // rows each column is fitted on, as the regression forms it.
  void Residuals(int p, double** A, double** out, double* before = nullptr);
  // The same residuals as the projection of the centred A on the complement
  // of the basis below (2 n p Axes() products instead of a regression),
  // equal to them within about 1e-12 relative; the columns holding -999 or a
  // value that is not finite, and every column when there is no basis, by
  // Residuals.
  void ProjectedResiduals(int p, double** A, double** out);
  // An orthonormal basis (Axes() x n, one component per row) of the centred
  // components when the residuals are the projection of the centred matrix
  // on their complement: every component score finite and every component
  // used by the regression (varying, independent of the others, fewer than
  // n - 1 of them); null otherwise.
  double** Basis() const { return projection_ ? basis_.get() : nullptr; }
  int Axes() const { return axes_; }
  int N() const { return n_; }
  // The components of the whole span left out of Axes(): those below 1e-8
  // of the eigenvalues' sum but above kSpanShare, and those beyond the limit
  // on their number where the span leaves room (PCA_SpanScores); 0 wherever
  // the components hold the whole span.
  int SpanExtra() const { return extra_; }
  // True when the components and the whole span leave out a direction of
  // the pooled columns: fewer of them than the columns' real directions
  // (eigenvalues above kSpanShare of the sum), which only the limit on
  // their number does, where the columns span every object. A column that
  // depends on others adds no direction: the whole span still holds every
  // one a single control has. Only where one is left out can one control
  // alone explain a side that all of them do not.
  bool LeavesOutADirection() const { return prepared_ && axes_ + extra_ < directions_; }
  // True when a column of A (n x p) is fitted on no more objects with scores
  // than the whole span has directions plus one (its -999 cells leave it
  // fewer): all the controls together fit it whatever its values and tell
  // nothing of A, while one control alone may leave room over its rows.
  bool LeavesNoRoomFor(int p, double** A) const;
  // True when a column of A (n x p) is fitted on no more objects with scores
  // than the components have (Axes()) plus one: they fit it whatever its
  // values, so they tell nothing of A (neither that it is explained nor
  // how it relates to another side). A partial with such a side is NaN
  // unless one control alone, leaving it room, explains it (ControlParts).
  // False without a component. `fewest` (optional, where the caller has
  // counted it once for several sets of controls): the fewest present cells
  // of a column of A that has any, read instead of A where every object is
  // scored.
  bool ComponentsLeaveNoRoomFor(int p, double** A, int fewest = -1) const;
  // True when A's residuals on the components can only lie along one
  // direction, which the objects with a value and the components fix:
  // every column of A with a value at an object with scores has its values
  // at the same objects, no more of them than the components (Axes(), none
  // too) plus two (SharedRows). A's values then only scale that direction
  // and set its sign, to which RV and Procrustes are blind: a partial with
  // such a side compares the other with a direction of the controls, the
  // same for any A, and tells nothing of A (NaN, unless a side is
  // explained). Columns at different objects keep their relative scales,
  // and so does such a column beside one with more values: they tell
  // something. `shared` (optional, where the caller has counted it once for
  // several sets of controls): SharedRows(n, p, A, n), read instead of A
  // where every object is scored.
  bool LeavesOneDirectionFor(int p, double** A, int shared = -1) const;
  // True when A (n x p, as Residuals takes it), whose centred sum of squares
  // is `before`, is explained by these controls: its residuals on the
  // components keep `after` (their sum of squares, formed by the caller) at
  // most kExplainedShare of before (ExplainedByControls), where each column
  // of A is fitted on more rows than the components plus one
  // (ComponentsLeaveNoRoomFor), or its residuals on the whole span do (only
  // where SpanExtra() > 0, and where each column of A is fitted on more rows
  // than the span has directions plus one).
  // `residuals` (n x p, optional): A's residuals on the components, which
  // the caller holds; from them a side the span cannot explain is told
  // without forming the span (the same decision).
  bool Explains(int p, double** A, double before, double after, double** residuals = nullptr);

 private:
  void FormBasis();
  void FormSpan();
  // A column of A with a present cell fitted on at most `directions` + 1
  // objects with scores.
  bool NoRoomOver(int p, double** A, int directions) const;
  bool SpanOfColumns();
  bool SpanLeavesTooMuch(int p, double** R, double before);
  // out (n x p) = the residuals of A on the a predictors (n x a); by the
  // projection of the centred A on the complement of basis (a x n,
  // orthonormal rows of the same span) where given, for the columns
  // without -999 and with every value finite. False, and the other columns
  // not formed, where those columns' residuals alone keep a sum of squares
  // above `stop`.
  bool ResidualsOn(int p, double** A, double** out, int a, double** predictors, double** basis,
                   double stop = HUGE_VAL);

  int n_ = 0, axes_ = 0, extra_ = 0, columns_ = 0;
  int directions_ = 0;  // the components above kSpanShare, before the limit cuts the span
  double factor_ = 0;
  bool prepared_ = false, projection_ = false, spanFormed_ = false, spanProjection_ = false;
  bool everyRowScored_ = false;  // Prepare: no object without a value of a control
  // The whole span (SpanExtra() > 0), formed at the first side that needs
  // it: its predictors (n x Axes() + SpanExtra()) and, where every object
  // is scored (or the pooled columns themselves are the span), an
  // orthonormal basis of it (rows).
  OwnedMatrix<double> extraScores_, span_, spanBasis_, spanResiduals_;
  OwnedMatrix<double> pooled_, scores_, basis_, dots_, partialIn_, partialOut_;
  OwnedVector<int> partialColumns_;
  OwnedVector<int> keptColumns_;  // Prepare: one control's columns that vary
  OwnedVector<char> unknown_;  // Prepare: the objects without any value of a control
  OwnedVector<double> before_;  // FormBasis: each component's sum of squares once centred
  OwnedVector<double> spanNorms_;  // FormSpan: each direction's sum of squares
  OwnedMatrix<double> boundBlock_;  // SpanLeavesTooMuch: R's complete columns centred
  PcaScoresWork pcaWork_;        // kept across calls, so that a repeated
  RegressionWork regressionWork_;  // preparation allocates nothing
};

// The controls of a partial one at a time, for the rule that a side which
// one of them explains alone is explained by all of them (its partials are
// 0, the value of a Mantel partial whose control correlation is 1): its
// residuals on that control's own components, or on its own whole span,
// keep no spread beyond rounding (PartialMatrixControls::Explains), where
// that control's columns leave room. The whole span of all of them holds
// every direction a single control does unless it leaves one out
// (LeavesOutADirection: where all of them span every object the limit on
// the number of components cuts them, while one alone may leave room); only
// then are the controls tried one at a time, whatever the components of all
// of them leave of the side. Storage is kept between sets of controls: once
// it has reached the largest sizes asked for, nothing is allocated.
class ControlParts {
 public:
  // The parts of `controls`, whose components together are `pooled`
  // (prepared from them with `overfitFactor`). The controls' matrices are
  // read when a side is asked about, so they must stay as they are until
  // the last question; each part is prepared once, at the first question
  // that needs it.
  void Set(const PartialMatrixControls& pooled, std::span<const ControlMatrix> controls, double overfitFactor);
  // True when one control alone explains A (n x p, as
  // PartialMatrixControls::Residuals takes it), whose centred sum of
  // squares before the controls is `before`. False with fewer than two
  // controls (the part is the whole) and where the pooled components leave
  // out no direction and leave room over the rows of every column of A
  // (LeavesNoRoomFor). `decided[c]` nonzero, where given: the caller has
  // decided control c alone already, from the residuals of A it holds on
  // that control's components (PartialMatrixControls::Explains), and found
  // that it does not explain A; that part is neither prepared nor tried.
  bool Explains(int p, double** A, double before, std::span<const char> decided = {});

 private:
  int n_ = 0;
  bool open_ = false, leavesOut_ = false;
  const PartialMatrixControls* pooled_ = nullptr;
  double factor_ = 0;
  std::vector<ControlMatrix> controls_;
  std::vector<char> ready_;
  std::vector<PartialMatrixControls> own_;
  OwnedMatrix<double> residuals_;
};

// Work storage for repeated calls (permutation tests): once it has reached
// the largest sizes asked for, the coefficient step allocates nothing.
class PartialMatrixWorkspace {
 public:
  PartialMatrixWorkspace() = default;
  // The bytes it holds (at most) once it has served PartialMatrixCorrelation
  // of n objects, A of p and B of q columns under `measure`, and controls of
  // `controlColumns` columns in all, `controlCount` of them: the pooled
  // columns, their components and scores, the regression's work and the
  // projections (about six matrices of the objects by the controls' and
  // the sides' columns), the span's bound, each control's own when there
  // are several, the residuals of both sides and the coefficient's fixed
  // side.
  static std::uint64_t Bytes(int measure, std::uint64_t n, std::uint64_t p, std::uint64_t q,
                             std::uint64_t controlColumns, std::uint64_t controlCount);

 private:
  friend double PartialMatrixCorrelation(int, int, int, double**, double**, int, double,
                                         std::span<const ControlMatrix>, PartialMatrixWorkspace*);
  PartialMatrixControls controls_;
  ControlParts parts_;
  OwnedMatrix<double> ra_, rb_;
  ConfigurationFixedSide coefficient_;
};

// The moving side of the Gram form below: the residuals of A (n x p) centred
// as the fixed-side coefficient takes them (-999 cells 0), their Gram matrix
// (n x n) and its norm ||A'A||, formed once for comparisons with several
// fixed configurations.
class ResidualGramSide {
 public:
  void Set(int n, int p, double** ra);
  // The residuals' centred sum of squares (over the present cells).
  double Squares() const { return squares_; }

 private:
  friend class ResidualGramFixedSide;
  int n_ = -1;
  double norm_ = 0, squares_ = 0;
  OwnedMatrix<double> gram_, centred_, transposed_, work_;
};

// The RV coefficient of two residual matrices on the same controls when one
// configuration B (n x q) stays fixed while the other and the controls
// change, through n x n products: the centred Gram matrix G = Bc Bc' is
// formed once, and the residual Gram matrix of B is (I - H) G (I - H), H the
// projection on the controls' components, at a cost in n^2 times the number
// of components instead of n^2 q. RV = <SA, SB> / sqrt(<SA, SA> <SB, SB>),
// SA the Gram matrix of the centred residuals of A; equal to the fixed-side
// coefficient of the two residual matrices within about 1e-12 relative.
// B explained by the controls (the trace of its residual Gram matrix against
// that of G: ExplainedByControls) gives 0; whether the moving side is, the
// caller decides from its residuals' sum of squares (ResidualGramSide::
// Squares, formed as they are centred). Nothing is allocated once the storage
// has reached the largest n.
class ResidualGramFixedSide {
 public:
  void Fix(int n, int q, double** B);
  // The side another object was fixed on, its Gram matrix read where that
  // object keeps it (which must stay as it is while this one is used): the
  // same coefficients, each caller with work storage of its own (threads
  // may share the other object).
  void FixAs(const ResidualGramFixedSide& fixed);
  // The bytes of its Gram matrix.
  std::uint64_t GramBytes() const { return 8 * static_cast<std::uint64_t>(g_.rows()) * g_.cols(); }
  // True when the form applies to residuals on these controls: B without
  // -999, a basis of the controls (PartialMatrixControls::Basis), the same n.
  bool Applies(const PartialMatrixControls& controls) const;
  // The coefficient of a moving side (the residuals of A on the controls)
  // and the residuals of B on the same controls into *r; false, and the
  // caller takes the general route, when the form does not apply.
  bool RV(const PartialMatrixControls& controls, const ResidualGramSide& a, double* r);
  // The same from the residuals ra (n x p) themselves.
  bool RV(const PartialMatrixControls& controls, int p, double** ra, double* r);

 private:
  int n_ = -1;
  bool usable_ = false;
  double squares_ = 0;  // the trace of G: B's centred sum of squares
  OwnedMatrix<double> g_;  // the centred Gram matrix of B (n x n)
  const ResidualGramFixedSide* as_ = nullptr;  // FixAs: the object whose G is read
  OwnedMatrix<double> residualGram_, products_;
  ResidualGramSide side_;
};

// The controls as a span; with a workspace the coefficient is computed by
// the fixed-side forms (equal to the reference within about 1e-12 relative).
double PartialMatrixCorrelation(int n, int p, int q, double** A, double** B, int measure, double overfitFactor,
                                std::span<const ControlMatrix> controls, PartialMatrixWorkspace* workspace = nullptr);

namespace partial_matrix_detail {
// The residuals of a side on one control alone that ControlParts::Explains
// has formed by a regression since the program started, by every thread: a
// caller that passes what it holds forms none.
std::uint64_t PartRegressions();
// The whole spans PartialMatrixControls has formed (FormSpan) since the
// program started, by every thread.
std::uint64_t SpansFormed();

inline void Pack(ControlMatrix*) {}
template <class C, class S, class M, class... Rest>
void Pack(ControlMatrix* out, C columns, S selection, M matrix, Rest... rest) {
  static_assert(std::is_integral_v<C>, "a control's first argument is its number of columns");
  static_assert(std::is_convertible_v<S, const int*>, "a control's second argument is its selection (int*)");
  static_assert(std::is_convertible_v<M, double**>, "a control's third argument is its matrix (double**)");
  *out = ControlMatrix{static_cast<int>(columns), selection, matrix};
  Pack(out + 1, rest...);
}
}  // namespace partial_matrix_detail

// The controls as nControls triples (columns, selection, matrix) after the
// count, each checked for its types when the call is compiled.
template <class... Triples>
double PartialMatrixCorrelation(int n, int p, int q, double** A, double** B, int measure, double overfitFactor,
                                int nControls, Triples... triples) {
  static_assert(sizeof...(Triples) % 3 == 0, "controls come as (columns, selection, matrix) triples");
  constexpr std::size_t kCount = sizeof...(Triples) / 3;
  std::array<ControlMatrix, kCount> controls{};
  partial_matrix_detail::Pack(controls.data(), triples...);
  if (nControls != static_cast<int>(kCount)) return std::nan("");
  return PartialMatrixCorrelation(n, p, q, A, B, measure, overfitFactor, std::span<const ControlMatrix>(controls));
}
