// The joint permutation test. The observed pass and every iteration run the
// same three blocks (traits, composition, similarities); what a permutation
// does not change is prepared once:
// - the unit-summed W for T (the observed T by the shared routine
//   CommunityWeightedMeans), and each community's present OTUs (abundance
//   neither 0 nor -999), over which the permuted T, X and P are summed (the
//   same terms in the same order as the matrix products, which add nothing
//   for the others);
// - the fixed sides of the correlations: DE, DY, DZ and Sb (Mantel), E, Y, Z
//   and the normalised B (Procrustes, RV), with RV the centred Gram matrices
//   of Y and Z (their partials then cost n^2 times the number of control
//   components, not n^2 times the OTUs); the moving sides are re-fixed per
//   iteration in storage kept by their objects;
// - in each arrangement, the components of each set of controls (T, X, P, T
//   and P, T and R) are formed once and the residuals of each matrix on them
//   once, by projection on an orthonormal basis of the components where the
//   data allow it (within 1e-12 relative of the regression), then shared by
//   every partial that uses them; with Mantel, r(XT) of a random pass is formed
//   with r(XR) and r(TR) in one run of the passes;
// - the Rao dissimilarities (Sb by the single-precision rule, Sf by the
//   double rule), the same for the observed pass and the permutations;
//   a permuted similarity matrix S[pi, pi] gives Q(S, p o pi^-1), so each
//   iteration permutes the abundances instead of the matrix, and Srnd and
//   Sf_rnd are built only for the intermediate results (or when the
//   occurrence-weighted list repeats OTUs);
// - every work array: an iteration allocates nothing itself (the principal
//   components of the controls and the regression of a column with -999
//   keep work storage per call).
// What is prepared once sits in one record (JointPrepared: the unit-summed
// W, the present OTUs, the prepared rows of B, U and Q, the Mantel fixed
// sides, the normalised B, the Rao dissimilarities, the observed pass's
// sides without variance and, where the permutations keep the communities
// without a value of T, the fixed sides over the others: SidesOfT), which
// every pass reads as const: it hands out
// only rows of const values, so a pass cannot write into what the workers
// share. Each worker's passes (JointTest) own only what a pass writes (T, X,
// P, R and their distances, the inverse of the arrangement, the Rao work
// storage, the RV and Procrustes sides, whose coefficients write work
// storage of their own); the run (JointRun) draws the lists, counts and
// gives the probabilities. Each type counts the bytes of its own storage,
// and the pool takes fewer workers when theirs would not fit in memory.
#include "functional/joint_permutation.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "base/arrays.hpp"
#include "base/combinatorics.hpp"
#include "base/missing.hpp"
#include "base/parallel_permutations.hpp"
#include "base/progress.hpp"
#include "base/rounding.hpp"
#include "base/vector_kernels.hpp"
#include "functional/community_traits.hpp"
#include "functional/missing_pattern_groups.hpp"
#include "functional/permutation_test_report.hpp"
#include "functional/single_statistic_kernel.hpp"
#include "numeric/matrix_algebra.hpp"
#include "groups/randomization_support.hpp"
#include "numeric/random.hpp"
#include "numeric/centring.hpp"
#include "resemblance/dispatcher.hpp"
#include "resemblance/distances.hpp"
#include "resemblance/ecosystem_dissimilarity.hpp"
#include "resemblance/matrix_comparison.hpp"
#include "resemblance/spread.hpp"
#include "resemblance/partial_correlation.hpp"
#include "resemblance/partial_matrix_correlation.hpp"
#include "resemblance/rao.hpp"
#include "resemblance/rv_procrustes.hpp"

namespace {

using Input = PermTest_FunctionalPhyl_Correl_Input;

// T (n x cols) with each missing cell of a selected column at the column's
// mean, in `to` (grown at most once): T as a side of a partial keeps every
// row, as T as a control does (ColumnWithMissingAtMean).
double** TraitsAtColumnMeans(int n, int cols, const int* selection, double** T, OwnedMatrix<double>& to) {
  if (to.rows() < n || to.cols() < cols) to = OwnedMatrix<double>(std::max(n, 1), std::max(cols, 1));
  for (int j = 0; j < cols; ++j) {
    if (selection[j] == 1) {
      ColumnWithMissingAtMean(n, T, j, to.get(), j);
    } else {
      for (int i = 0; i < n; ++i) to[i][j] = T[i][j];
    }
  }
  return to.get();
}

// The arrays the options of a record need; false when one is missing or a
// size is negative.
bool Acceptable(const Input& in) {
  if (in.corrMeasure < 1 || in.corrMeasure > 3) return false;
  if (in.nTraits < 0 || in.nOTU < 0 || in.nTypes < 0 || in.nEnv < 0 || in.nComm < 0) return false;
  const int c = in.nComm, n = in.nOTU;
  auto need = [](bool used, const void* p) { return !used || p != nullptr; };
  bool ok = need(c > 0 && n > 0, in.W) && need(n > 0 && in.nTraits > 0, in.B) &&
            need(in.nTraits > 0, in.traitSelection) && need(n > 0, in.Sb) &&
            need(n > 0 && in.nTypes > 0, in.U) && need(c > 0 && in.nTraits > 0, in.T) &&
            need(in.restrictPermutation == 1 && n > 0, in.nesting) && need(in.saveIntermediate, in.rndDataFile);
  if (in.corrMeasure == 1)
    ok = ok && need(c > 0, in.DE) && need(c > 0, in.DY) && need(c > 0, in.DZ);
  else
    ok = ok && need(c > 0 && in.nEnv > 0, in.E) && need(c > 0 && n > 0, in.Y) && need(c > 0 && n > 0, in.Z);
  if (in.keepOutputs) ok = ok && need(c > 0 && in.nTypes > 0, in.X) && need(c > 0, in.R);
  if (in.phylogeny) {
    if (in.nTaxa < 0 || in.nPhylVar < 0) return false;
    ok = ok && need(n > 0, in.Sf) && need(n > 0 && in.nTaxa > 0, in.Q) && need(c > 0 && in.nTaxa > 0, in.P);
    if (in.corrMeasure != 1) ok = ok && need(n > 0 && in.nPhylVar > 0, in.phylVar);
    if (in.keepOutputs) ok = ok && need(c > 0, in.Rf);
  }
  return ok;
}

void Refuse(Input& in) {
  for (int s = 0; s < kTraitStatistics; ++s) in.ro[s] = in.prob[s] = kNaN;
  for (int s = 0; s < kPhylStatistics; ++s) in.roPhyl[s] = in.probPhyl[s] = kNaN;
}

// out = W x M over the present OTUs of each community, OTU k taking the row
// list[k] of M (row k when list is null), the columns j with mask[j] == 1 only
// (all without a mask): the terms and their order of the matrix product with
// missing values left out (MatrixProdMV, MatrixProdSelectMV), since an
// absent OTU only adds zeros.
template <class M>
void PresentProduct(int nComm, int cols, const double* const* W, const int* start, const int* present,
                    const M* const* m, const int* list, const int* mask, double** out) {
  if (cols < 1) return;
  for (int i = 0; i < nComm; ++i) {
    double* o = out[i];
    for (int j = 0; j < cols; ++j) o[j] = 0;
    const double* w = W[i];
    for (int p = start[i]; p < start[i + 1]; ++p) {
      const int k = present[p];
      const double a = w[k];
      const M* row = m[list ? list[k] - 1 : k];
      for (int j = 0; j < cols; ++j)
        if ((!mask || mask[j] == 1) && !IsMissing(row[j])) o[j] = o[j] + a * static_cast<double>(row[j]);
    }
  }
}

// T of an arrangement when a selected column of B holds -999: the sums of
// PresentProduct and, in the same pass, the weight and the number of the
// included OTUs of each cell, which CommunityMeanCell turns into the mean over
// the OTUs with a value (weight and included: work rows of cols entries).
template <class M>
void PresentMeans(int nComm, int cols, const double* const* W, const int* start, const int* present,
                  const M* const* m, const int* list, const int* mask, double* weight, int* included,
                  double** out) {
  if (cols < 1) return;
  for (int i = 0; i < nComm; ++i) {
    double* o = out[i];
    for (int j = 0; j < cols; ++j) {
      o[j] = 0;
      weight[j] = 0;
      included[j] = 0;
    }
    const double* w = W[i];
    for (int p = start[i]; p < start[i + 1]; ++p) {
      const int k = present[p];
      const double a = w[k];
      const M* row = m[list ? list[k] - 1 : k];
      for (int j = 0; j < cols; ++j)
        if ((!mask || mask[j] == 1) && !IsMissing(row[j])) {
          o[j] = o[j] + a * static_cast<double>(row[j]);
          weight[j] += a;
          ++included[j];
        }
    }
    const int count = start[i + 1] - start[i];
    for (int j = 0; j < cols; ++j)
      if (!mask || mask[j] == 1) o[j] = CommunityMeanCell(o[j], weight[j], included[j], count);
  }
}

// The statistics that need T: not computable when no trait enters T.
bool JointStatisticUsesT(int s) {
  switch (s) {
    case kJTE: case kJXE_T: case kJXE_TR: case kJTY: case kJTZ: case kJXY_T: case kJXZ_T: case kJPT: case kJPX_T:
    case kJTE_P: case kJXE_TP: case kJPE_T: case kJXT: case kJTR: case kJXT_P: case kJTE_R: case kJXT_R:
      return true;
    default:
      return false;
  }
}

// The same product when every present abundance is finite: M prepared once
// as doubles (m, one row per OTU, its columns padded with 0 to a multiple of
// kProductBlock) with its -999 cells and the columns out of the mask set to
// 0, which adds a product of +0 or -0 where PresentProduct adds nothing, so
// the sums are the same bit for bit. No test in the loop; a block of columns
// stays in registers while the present OTUs are added.
constexpr int kProductBlock = 2 * kDoubleLanes;

VELDRA_VECTOR_KERNEL void CompleteProduct(int nComm, int cols, const double* const* W, const int* start,
                                          const int* present, const double* const* m, const int* list,
                                          double** out) {
  for (int i = 0; i < nComm; ++i) {
    double* o = out[i];
    const double* w = W[i];
    for (int j0 = 0; j0 < cols; j0 += kProductBlock) {
      DoubleLanes low = {0, 0, 0, 0}, high = {0, 0, 0, 0};
      for (int p = start[i]; p < start[i + 1]; ++p) {
        const int k = present[p];
        const double a = w[k];
        const double* row = m[list ? list[k] - 1 : k] + j0;
        DoubleLanes r0, r1;
        std::memcpy(&r0, row, sizeof r0);
        std::memcpy(&r1, row + kDoubleLanes, sizeof r1);
        low = low + a * r0;
        high = high + a * r1;
      }
      double block[kProductBlock];
      std::memcpy(block, &low, sizeof low);
      std::memcpy(block + kDoubleLanes, &high, sizeof high);
      const int end = j0 + kProductBlock < cols ? j0 + kProductBlock : cols;
      for (int j = j0; j < end; ++j) o[j] = block[j - j0];
    }
  }
}

// One OTU-by-column matrix as CompleteProduct reads it.
template <class M>
OwnedMatrix<double> PreparedRows(int rows, int cols, M** m, const int* mask) {
  OwnedMatrix<double> out(rows, (cols + kProductBlock - 1) / kProductBlock * kProductBlock);
  for (int k = 0; k < rows; ++k)
    for (int j = 0; j < cols; ++j)
      out[k][j] = (mask && mask[j] != 1) || IsMissing(m[k][j]) ? 0.0 : static_cast<double>(m[k][j]);
  return out;
}

// Flags beside PreparedRows' matrix: 1 where a selected cell is present, 0
// elsewhere (its padding too).
template <class M>
OwnedMatrix<double> PresentFlags(int rows, int cols, M** m, const int* mask) {
  OwnedMatrix<double> out(rows, (cols + kProductBlock - 1) / kProductBlock * kProductBlock);
  for (int k = 0; k < rows; ++k)
    for (int j = 0; j < cols; ++j) out[k][j] = (mask && mask[j] != 1) || IsMissing(m[k][j]) ? 0.0 : 1.0;
  return out;
}

// B's selected columns, each less its mean over the OTUs that have a value
// (CentredTraitColumns), as PreparedRows lays them out (missing cells 0)
// when `prepared`, else with their -999 cells kept (PresentMeans reads them).
OwnedMatrix<double> CentredTraitRows(int rows, int cols, float** B, const int* mask, bool prepared, double* means) {
  OwnedMatrix<double> out(rows, (cols + kProductBlock - 1) / kProductBlock * kProductBlock);
  CentredTraitColumns(rows, cols, B, mask, prepared ? 0.0 : kMissing<double>, out.get(), means);
  return out;
}

// PresentMeans when every present abundance is finite, without a test in the
// loop: the sum, the weight and the count of each cell gather a * value,
// a * flag and flag over the present OTUs (m and flags as PreparedRows and
// PresentFlags make them). A missing or unselected cell adds a product of +0
// or -0 where PresentMeans adds nothing, and a * 1 is a, so every cell is
// the same bit for bit.
VELDRA_VECTOR_KERNEL void CompleteMeans(int nComm, int cols, const double* const* W, const int* start,
                                        const int* present, const double* const* m, const double* const* flags,
                                        const int* list, const int* mask, double** out) {
  for (int i = 0; i < nComm; ++i) {
    double* o = out[i];
    const double* w = W[i];
    const int count = start[i + 1] - start[i];
    for (int j0 = 0; j0 < cols; j0 += kDoubleLanes) {
      DoubleLanes sum = {0, 0, 0, 0}, weight = {0, 0, 0, 0}, included = {0, 0, 0, 0};
      for (int p = start[i]; p < start[i + 1]; ++p) {
        const int k = present[p];
        const double a = w[k];
        const int row = list ? list[k] - 1 : k;
        DoubleLanes v, f;
        std::memcpy(&v, m[row] + j0, sizeof v);
        std::memcpy(&f, flags[row] + j0, sizeof f);
        sum = sum + a * v;
        weight = weight + a * f;
        included = included + f;
      }
      const int end = j0 + kDoubleLanes < cols ? j0 + kDoubleLanes : cols;
      for (int j = j0; j < end; ++j)
        o[j] = mask && mask[j] != 1 ? 0.0
                                    : CommunityMeanCell(sum[j - j0], weight[j - j0], static_cast<int>(included[j - j0]),
                                                        count);
    }
  }
}

// Whether a product W x M over the present OTUs (any arrangement of the
// rows of M) may come out as -999 exactly: not when every present abundance
// and every present cell of M (selected columns) is finite and either all are
// >= 0 or every row total of |w| times the largest |M| stays below 998.
template <class M>
bool ProductMayHoldMissing(int nComm, int cols, double** W, const int* start, const int* present, int rows, M** m,
                           const int* mask) {
  double largest = 0;
  bool nonNegative = true;
  for (int k = 0; k < rows; ++k)
    for (int j = 0; j < cols; ++j) {
      if ((mask && mask[j] != 1) || IsMissing(m[k][j])) continue;
      const double v = static_cast<double>(m[k][j]);
      if (!std::isfinite(v)) return true;
      nonNegative = nonNegative && v >= 0;
      largest = std::max(largest, std::fabs(v));
    }
  double total = 0;
  for (int i = 0; i < nComm; ++i) {
    double row = 0;
    for (int p = start[i]; p < start[i + 1]; ++p) {
      const double w = W[i][present[p]];
      if (!std::isfinite(w)) return true;
      nonNegative = nonNegative && w >= 0;
      row += std::fabs(w);
    }
    total = std::max(total, row);
  }
  return !nonNegative && !(total * largest < 998);
}

// d[i][j] = |v_i - v_j| for j > i as the vector form of AbsValFunctionMV
// writes it, without its -999 test when no value is -999.
void AbsoluteDifferences(int n, double* v, double** d) {
  for (int i = 0; i < n; ++i)
    if (IsMissing(v[i])) return AbsValFunctionMV(n, v, d);
  for (int i = 0; i < n; ++i) {
    double* di = d[i];
    const double vi = v[i];
    di[i] = 0;
    for (int j = i + 1; j < n; ++j) di[j] = std::fabs(vi - v[j]);
  }
}

// What the statistics on T read of the fixed sides where some communities
// of an arrangement have no value of T (`without`, ascending; `typed` the
// others): E and DE formed again by the record's rule over the communities
// with T, where the record gives the variables, with DE's fixed side on its
// values (every moving side it meets lacks the pairs of the communities
// without T); and under Mantel DE (of T, or the record's), DY and DZ over
// the pairs among the communities with T (KeptPairDeviations), where each
// has every one of those pairs. Formed once per set of communities: with
// the record for every worker where the permutations cannot change the set
// (within the patterns of missing traits, an OTU trades places only with
// OTUs that lack the same traits), else by each worker when its set
// changes.
struct SidesOfT {
  std::vector<int> without, typed;
  bool ecosystem = false;  // E and DE formed over `typed`
  OwnedMatrix<double> E, DE;
  std::optional<MatrixCorrFixedSide> fixDE;
  // RV and Procrustes: the rows of E (of T, or the record's), Y and Z of
  // the communities with T, and Y and Z fixed over them: under Procrustes
  // their configurations, under RV their Gram matrices (each pass's fixed
  // sides read them: FixAs).
  OwnedMatrix<double> Ek, Yk, Zk;
  ConfigurationFixedSide cfY, cfZ;
  ResidualGramFixedSide gramY, gramZ;
  bool pairs = false;  // the deviations over the pairs among `typed`
  OwnedVector<double> devE, devY, devZ;
  double squaresE = 0, squaresY = 0, squaresZ = 0;
  bool variesE = false, variesY = false, variesZ = false;

  // The bytes of the arrays above.
  std::uint64_t Bytes() const {
    const auto size = [](const auto& m) { return static_cast<std::uint64_t>(m.rows()) * m.cols(); };
    const auto length = [](const OwnedVector<double>& v) { return static_cast<std::uint64_t>(v.size()); };
    return cfY.Bytes() + cfZ.Bytes() + gramY.GramBytes() + gramZ.GramBytes() +
           8 * (size(E) + size(DE) + size(Ek) + size(Yk) + size(Zk) + length(devE) + length(devY) + length(devZ)) +
           4 * (without.capacity() + typed.capacity() + (fixDE ? static_cast<std::uint64_t>(fixDE->size()) : 0));
  }
};

// What every pass of one test reads and no pass writes, prepared once from
// the record and handed to each pass as const: its storage is private, and
// what a pass reads of it are rows and lists of const values and objects
// whose const members only read. The record's own arrays (W, B, E, Y, Z, U,
// Q, Sb, Sf and the others) stay the caller's, with the record's types.
class JointPrepared {
 public:
  explicit JointPrepared(Input& in);
  JointPrepared(const JointPrepared&) = delete;
  JointPrepared& operator=(const JointPrepared&) = delete;

  // The observed T before its columns are normalised: CommunityWeightedMeans
  // of the unit-summed W.
  void ObservedMeans(int nTraits, float** B, const int* select, double** T) const {
    means_.Compute(nTraits, B, select, T);
  }

 private:
  OwnedMatrix<double> stub_;
  OwnedMatrix<float> stubF_;
  CommunityWeightedMeans means_;  // the unit-summed W
  OwnedVector<int> startStore_, presentStore_;
  OwnedMatrix<double> BdStore_, UdStore_, QdStore_, BpStore_, BcStore_;
  OwnedVector<double> BcMeansStore_;

 public:
  // The record's inputs, a matrix without columns standing in for a null one.
  float** B = nullptr;
  float** phylVar = nullptr;
  double **E = nullptr, **Y = nullptr, **Z = nullptr, **U = nullptr, **Q = nullptr;
  const double* const* W1 = nullptr;  // the unit-summed W, for T
  // Each community's present OTUs (abundance neither 0 nor -999): those of
  // community i are present[start[i] .. start[i + 1] - 1].
  const int* start = nullptr;
  const int* present = nullptr;
  // A selected trait value is -999 (or, when the caller asks for it, a
  // community has no OTU): the permuted T by PresentMeans. No trait
  // selected: T is not formed.
  bool traitsMissing = false;
  bool traitsFormed = false;
  // Some selected trait varies over the OTUs present in a community
  // (TraitsOfTVarying). Otherwise T tells nothing: every community counts
  // as one with a value of it, and it removes nothing.
  bool traitsVary = true;
  // Every present abundance finite (as given and unit-summed): the products
  // run CompleteProduct on the prepared rows of B, U and Q (Bp: with
  // traitsMissing, PresentFlags of B).
  bool completeProducts = false;
  const double* const* Bd = nullptr;
  const double* const* Ud = nullptr;
  const double* const* Qd = nullptr;
  const double* const* Bp = nullptr;
  // RV or Procrustes: B's selected columns less their means
  // (CentredTraitRows; laid out as Bd with completeProducts), whose
  // community means are the T the coefficients take.
  const double* const* Bc = nullptr;
  const double* BcMeans = nullptr;  // the means taken from each column
  // Whether DT, DX and DP may meet -999 (RowDistances), decided once: T is
  // column-normalised (|T| <= 1 from finite abundances and traits), X and P
  // by ProductMayHoldMissing (under every measure: whether X and P as sides
  // of a partial can lack a cell).
  bool missingInT = true, missingInX = true, missingInP = true;
  // The length of the drawn list: the number of positive abundances with
  // the occurrence-weighted null model, else nOTU; listIsPermutation false
  // for that list, which can repeat OTUs.
  int listLength = 0;
  bool listIsPermutation = true;
  // Mantel: the fixed sides DE, DY and DZ (at least two communities) and,
  // with a phylogeny, Sb with the sums of Sf kept for its permuted forms.
  std::optional<MatrixCorrFixedSide> fixDE, fixDY, fixDZ, fixSb;
  MatrixCorrFixedSide::KeptMoving keptSf;
  // RV or Procrustes with a phylogeny: B with its columns to unit length, the
  // fixed side of each pass's b(F).
  const float* const* Bn = nullptr;
  // The Rao dissimilarities of every pass: Sb by the single-precision rule,
  // Sf by its own (each pass reads them through RaoPrepared::Sharing).
  RaoPrepared raoSb, raoSf;
  // The sides without variance in the observed pass, which the random passes
  // keep (set once that pass has run).
  JointConstantSides constant;
  // The fixed sides of the statistics on T over the communities with T of
  // the observed pass, where no arrangement can change them (set once that
  // pass has run, which formed them): every worker reads them.
  std::unique_ptr<const SidesOfT> sidesOfT;

  // The bytes of the larger arrays above, for the pool's memory rule.
  std::uint64_t Bytes() const;

 private:
  const int nComm_, nOTU_, nTraits_, nTypes_, nTaxa_;
  const bool mantel_, phyl_;
  OwnedMatrix<float> BnStore_;
};

JointPrepared::JointPrepared(Input& in)
    : stub_(std::max(in.nComm, in.nOTU), 0),
      stubF_(std::max(in.nComm, in.nOTU), 0),
      means_(in.nComm, in.nOTU, in.W ? in.W : stub_.get()),
      nComm_(in.nComm),
      nOTU_(in.nOTU),
      nTraits_(in.nTraits),
      nTypes_(in.nTypes),
      nTaxa_(in.phylogeny ? in.nTaxa : 0),
      mantel_(in.corrMeasure == 1),
      phyl_(in.phylogeny) {
  const int nComm = in.nComm, nOTU = in.nOTU, nTraits = in.nTraits, nTypes = in.nTypes;
  const int nTaxa = in.phylogeny ? in.nTaxa : 0;
  auto orStub = [this](double** m) { return m ? m : stub_.get(); };
  B = in.B ? in.B : stubF_.get();
  phylVar = in.phylVar ? in.phylVar : stubF_.get();
  E = orStub(in.E);
  Y = orStub(in.Y);
  Z = orStub(in.Z);
  U = orStub(in.U);
  Q = orStub(in.Q);
  W1 = means_.UnitSumRows();

  long occurrences = 0, positive = 0;
  for (int i = 0; i < nComm; ++i)
    for (int k = 0; k < nOTU; ++k) {
      const double w = in.W[i][k];
      if (w != 0 && !IsMissing(w)) ++occurrences;
      if (w > 0) ++positive;
    }
  listLength = in.weightedNullModel ? static_cast<int>(positive) : nOTU;
  listIsPermutation = !in.weightedNullModel;
  startStore_ = OwnedVector<int>(nComm + 1);
  presentStore_ = OwnedVector<int>(static_cast<int>(occurrences));
  int p = 0;
  for (int i = 0; i < nComm; ++i) {
    startStore_[i] = p;
    for (int k = 0; k < nOTU; ++k) {
      const double w = in.W[i][k];
      if (w != 0 && !IsMissing(w)) presentStore_[p++] = k;
    }
  }
  startStore_[nComm] = p;
  start = startStore_.get();
  present = presentStore_.get();

  for (int j = 0; j < nTraits; ++j) {
    if (in.traitSelection[j] != 1) continue;
    traitsFormed = true;
    for (int k = 0; k < nOTU; ++k) traitsMissing = traitsMissing || IsMissing(B[k][j]);
  }
  if (in.emptyCommunitiesWithoutT && traitsFormed)
    for (int i = 0; i < nComm; ++i) traitsMissing = traitsMissing || start[i] == start[i + 1];
  if (traitsFormed) {
    std::vector<char> reaches(static_cast<std::size_t>(nOTU), 0);
    for (int q = 0; q < start[nComm]; ++q) reaches[static_cast<std::size_t>(present[q])] = 1;
    std::vector<int> varying(static_cast<std::size_t>(nTraits), 0);
    traitsVary = TraitsOfTVarying(nOTU, nTraits, B, in.traitSelection, reaches.data(), varying.data()) > 0;
  }

  completeProducts = true;
  for (int i = 0; i < nComm; ++i)
    for (int q = start[i]; q < start[i + 1]; ++q) {
      const int k = present[q];
      completeProducts = completeProducts && std::isfinite(in.W[i][k]) && std::isfinite(W1[i][k]);
    }
  if (completeProducts) {
    BdStore_ = PreparedRows(nOTU, nTraits, B, in.traitSelection);
    if (traitsMissing) BpStore_ = PresentFlags(nOTU, nTraits, B, in.traitSelection);
    UdStore_ = PreparedRows(nOTU, nTypes, U, nullptr);
    if (in.phylogeny) QdStore_ = PreparedRows(nOTU, nTaxa, Q, nullptr);
    Bd = BdStore_.get();
    Bp = BpStore_.get();
    Ud = UdStore_.get();
    Qd = QdStore_.get();
  }

  if (in.corrMeasure != 1 && traitsFormed) {
    BcMeansStore_ = OwnedVector<double>(nTraits);
    BcStore_ = CentredTraitRows(nOTU, nTraits, B, in.traitSelection, completeProducts, BcMeansStore_.get());
    Bc = BcStore_.get();
    BcMeans = BcMeansStore_.get();
  }

  // Under every measure: the partials read whether X or P can hold -999
  // (JointTest::FewestPresent).
  missingInX = ProductMayHoldMissing(nComm, nTypes, in.W, start, present, nOTU, U, nullptr);
  if (in.phylogeny) missingInP = ProductMayHoldMissing(nComm, nTaxa, in.W, start, present, nOTU, Q, nullptr);
  if (in.corrMeasure == 1) {
    bool traitsFinite = completeProducts;
    for (int k = 0; k < nOTU && traitsFinite; ++k)
      for (int j = 0; j < nTraits; ++j)
        if (in.traitSelection[j] == 1 && !IsMissing(B[k][j]) && !std::isfinite(B[k][j])) traitsFinite = false;
    missingInT = !traitsFinite || traitsMissing;
    if (nComm >= 2) {
      fixDE.emplace(nComm, in.DE);
      fixDY.emplace(nComm, in.DY);
      fixDZ.emplace(nComm, in.DZ);
    }
    if (in.phylogeny) {
      fixSb.emplace(nOTU, in.SbDefinedPairs ? in.SbDefinedPairs : in.Sb);
      keptSf = fixSb->Keep(in.Sf);  // Sf stays as given
    }
  } else if (in.phylogeny) {
    BnStore_ = OwnedMatrix<float>(nOTU, nTraits);
    if (nOTU > 0 && nTraits > 0) NormalizeColsMV(nOTU, nTraits, B, BnStore_.get());
    Bn = BnStore_.get();
  }
  raoSb = RaoPrepared(nOTU, in.Sb, false, in.sqrtRaoTraits);
  if (in.phylogeny) raoSf = RaoPrepared(nOTU, in.Sf, in.SfIsDissimilarity, in.sqrtRaoPhyl);
}

std::uint64_t JointPrepared::Bytes() const {
  const std::uint64_t c = static_cast<std::uint64_t>(nComm_), n = static_cast<std::uint64_t>(nOTU_);
  const std::uint64_t phyl = phyl_ ? 1 : 0;
  std::uint64_t doubles = n * n * (1 + phyl) + c * n + n * static_cast<std::uint64_t>(nTraits_ + nTypes_ + nTaxa_);
  if (mantel_) doubles += 6 * c * c + 2 * n * n * phyl;
  else doubles += n * static_cast<std::uint64_t>(nTraits_);  // Bc
  return 8 * doubles + (sidesOfT ? sidesOfT->Bytes() : 0);
}

// What a pass reads of the record is const all the way down: none of these
// compiles through `const JointPrepared&`.
template <class R>
concept WritableThrough =
    requires(const R& r) { r.W1[0][0] = 0; } || requires(const R& r) { r.W1[0] = nullptr; } ||
    requires(const R& r) { r.Bd[0][0] = 0; } || requires(const R& r) { r.Ud[0][0] = 0; } ||
    requires(const R& r) { r.Qd[0][0] = 0; } || requires(const R& r) { r.Bp[0][0] = 0; } ||
    requires(const R& r) { r.Bc[0][0] = 0; } || requires(const R& r) { r.BcMeans[0] = 0; } ||
    requires(const R& r) { r.Bn[0][0] = 0; } || requires(const R& r) { r.start[0] = 0; } ||
    requires(const R& r) { r.present[0] = 0; } || requires(const R& r) { r.constant.T = true; } ||
    requires(const R& r, double** m) { r.fixSb->Corr(m, r.start); } ||  // the form that keeps an inverse
    requires(const R& r, const double* x) { r.raoSb.Index(x); };         // the form with work storage
static_assert(!WritableThrough<JointPrepared>, "a pass writes into what every worker reads");

// The matrix routines of the resemblance library take rows as T** though
// they only read them: the one place where rows of the prepared record are
// handed to them.
template <class T>
T** ReadOnlyRows(const T* const* rows) {
  return const_cast<T**>(rows);
}

// One worker's passes of the test, each over one arrangement of the OTUs:
// they read the prepared record, and the object owns only what a pass writes
// (T, X, P, R and their distances, the inverse of the arrangement, the Rao
// work storage, the RV and Procrustes sides, whose coefficients write work
// storage of their own, and the statistics of the pass).
class JointTest {
 public:
  // The passes of the worker that runs the observed pass first (observing),
  // or of another worker, once the observed pass has run (the record's
  // constant sides set).
  JointTest(Input& in, const JointPrepared& prep, bool observing);
  // The observed pass (with the intermediate results, its part of them);
  // returns its sides without variance. The passes after it are random.
  JointConstantSides Observe();
  // One random pass over the arrangement `list`, which it reads until the
  // next one.
  void Arrangement(const int* list);
  // The fixed sides over the communities with T the observed pass formed,
  // handed to the record (null where it formed none); the work storage they
  // were formed in is released.
  std::unique_ptr<SidesOfT> SidesOfTToShare();
  // The statistics of the last pass (kJointStatistics values).
  const double* Values() const { return value_; }
  // The arrays of the last pass, for the intermediate results.
  JointTraceView View();
  // The bytes of the larger arrays a pass owns, for the pool's memory rule.
  std::uint64_t Bytes() const;

 private:
  void UntypedCommunities(bool& cell, bool& all) const;
  // Blocks; `observing_` tells the observed pass.
  void TraitBlock();
  void ClearEmptyCommunities();
  void CentredTraits();
  double** CoefficientTraits() const { return prep_.Bc ? Tc_.get() : T_.get(); }
  void CompositionBlock();
  void SimilarityBlock();
  void RaoValues();
  void TraitGroup();
  void TraitsWithoutVariationEverywhere();
  void TraitCorrelations();
  void CompositionGroups();
  void RaoGroup();
  double ObservedBF();
  double RandomBF();

  // Comparisons.
  double Mantel(const MatrixCorrFixedSide& fixed, double** fixedMatrix, double** moving, bool twoCommunityRule);
  double Mantel(double** a, double** b, bool twoCommunityRule);
  // The partial matrix correlations of one arrangement: each set of controls
  // gets its components once, each matrix its residuals on them once.
  enum Side { kSideT, kSideX, kSideP, kSideE, kSideY, kSideZ, kSides };
  enum ControlSet { kByT, kByX, kByP, kByTP, kByTR, kPlain, kControlSets };
  double Pmc(int statistic, Side a, Side b, ControlSet c);
  int Controls(ControlSet c, ControlMatrix* all) const;
  PartialMatrixControls* Components(ControlSet c);
  double** SideMatrix(Side s);
  double** Residuals(ControlSet c, Side s);
  bool Explained(ControlSet c, Side s, double after);
  bool NoRoom(ControlSet c, Side s);
  bool OneDirection(ControlSet c, Side s);
  bool TellsNothing(ControlSet c, Side s) { return NoRoom(c, s) || OneDirection(c, s); }
  int FewestPresent(Side s);
  int SharedPresent(Side s);
  int PresentCount(Side s, bool shared);
  bool ELeavesNoRoom(int statistic);
  double AgainstE(int statistic, const ConfigurationFixedSide::Moving& m);
  double AgainstE(int statistic, int q, double** m);
  bool EOneDirection();
  bool ExplainedByPart(ControlSet c, Side s);
  bool ExplainedAlone(ControlSet c, Side s);
  double Squares(Side s, double** m);
  const ResidualGramSide& GramSide(ControlSet c, Side s);
  int Columns(Side s) const;
  double** Matrix(Side s) const;
  void NewArrangement();

  void Blank(std::initializer_list<int> statistics, bool constantSide);
  void CommunitiesWithoutT();
  const SidesOfT& OfT();
  void FormSidesOfT(SidesOfT& sides);
  bool EcosystemOfT();
  bool PairsOfTTogether();
  bool PairsOfTInEveryArrangement() const;
  bool PairsOfTPass();
  void FirstPassOnT();
  void FixedSidesWithoutSpread();
  void BlankFixedSides();
  void DefinedPairsOfT();
  void DefinedCommunitiesOfT();
  JointConstantSides ConstantOnT() const;
  void BlankSidesOnT();
  void TooFewObservations();
  void WithoutUncommonPairs(double** from, OwnedMatrix<double>& to) const;
  void Distances(RowDistances& prepared, int cols, double** m, double** d, int code);
  void Permute(int rows, int cols, double** from, double** to);
  void PermuteSimilarities();

  Input& in_;
  const JointPrepared& prep_;
  const int nComm_, nOTU_, nTraits_, nTypes_, nTaxa_, nEnv_, nPhylVar_, measure_;
  const bool mantel_, phyl_, trace_;
  const int code_;
  bool comparable_ = false;   // at least two communities
  bool observing_ = true;
  bool raoValid_ = true, rafValid_ = true;
  bool raoFormed_ = false;           // R (and DR) of this arrangement formed
  bool sharedCorrelations_ = false;  // r(XT), r(XR), r(TR) of this arrangement formed together

  OwnedVector<double> meanWeight_;  // PresentMeans' work rows
  OwnedVector<int> meanIncluded_;
  RowDistances distT_, distX_, distP_;
  OwnedMatrix<double> T_, X_, P_, DT_, DX_, DP_, DR_, DRf_, R_, Rf_, work_;  // DP, DRf: with a phylogeny
  // With Mantel, the pairs of communities of this arrangement that share no
  // trait of T (no distance in DT), and copies of DX, DP and DR without them
  // for the partials on T.
  int uncommonT_ = 0;
  OwnedMatrix<double> DXm_, DPm_, DRm_;
  // With RV or Procrustes, the communities whose T has a value (when some
  // has none) and the rows of T, E, Y, Z, X, P and R of those communities.
  std::vector<int> typedComm_;
  int typedCount_ = 0;  // the communities with a value of T in this arrangement
  OwnedMatrix<double> Tk_, Ek_, Yk_, Zk_, Xk_, Pk_, Rk_;
  // The communities of this arrangement without a value of T (ascending),
  // where some pair (Mantel) or community (RV, Procrustes) lacks T; and the
  // fixed sides of the statistics on T over the others (SidesOfT): the
  // record's where they are those communities, else this worker's own,
  // formed again only when those communities change (OfT).
  std::vector<int> withoutT_;
  std::vector<char> paired_;  // the observed pass: the communities of the pairs DT defines
  const std::vector<int> noneLeftOut_;
  std::unique_ptr<SidesOfT> ownSidesOfT_;
  EcosystemOverWork<double, double> ecoOfTWork_;
  // Mantel, a random pass: the statistics on T formed together over the
  // pairs among the communities with T (PairsOfTTogether), which the first
  // pass leaves; and those without T formed again over the same pairs for
  // the partials on T.
  bool pairsOfT_ = false;
  double overPairsOfT_[kJointStatistics] = {};
  // RV and Procrustes: T less each trait's mean over the OTUs
  // (CentredTraits), the T the coefficients and partials take, while T_
  // (the real means) decides the spread; TkReal_: its rows beside Tk_.
  OwnedMatrix<double> Tc_, TkReal_;
  OwnedMatrix<float> Brnd_, phylVarRnd_;
  OwnedMatrix<double> Urnd_, Qrnd_, Srnd_, SfRnd_;
  const int* cur_ = nullptr;  // the arrangement of the current random pass

  OwnedVector<int> inverse_;  // the inverse of the arrangement, for the record's fixSb
  ConfigurationFixedSide cfBn_;
  // RV and Procrustes: the communities the coefficients and partials of
  // the statistics being formed read (frame_): every community (all_), or
  // those with a value of T where some has none (typed_, the statistics on
  // T), with the fixed sides over them.
  struct Frame {
    int n = 0;
    double** T = nullptr;      // T as the coefficients take it
    double** Treal = nullptr;  // T's real means (its cells without a value)
    double **X = nullptr, **P = nullptr, **R = nullptr, **E = nullptr, **Y = nullptr, **Z = nullptr;
    ConfigurationFixedSide cfE, cfY, cfZ;
    bool yzFixed = true;  // cfY and cfZ fixed on Y and Z
    // E's, Y's and Z's centred sums of squares, formed once for every
    // arrangement (over the communities with T, once for every set of them).
    double squares[kSides] = {};
    bool squaresReady[kSides] = {};
    // E's, Y's and Z's fewest present cells of a column (NoRoom), counted
    // as their sums of squares are.
    int fewest[kSides] = {};
    // ... and the communities their columns have values at, where every
    // column with a value has them at the same ones (SharedRows; 0
    // otherwise), counted with them.
    int shared[kSides] = {};
    bool fewestReady[kSides] = {};
    ResidualGramFixedSide gramY, gramZ;  // RV: Y and Z against residuals
  };
  // What an arrangement forms over the frame being read. One set serves
  // both frames: the statistics on T over typed_ are formed after every
  // other of the arrangement, so they take it over (formed again) then.
  struct Formed {
    ConfigurationFixedSide cfT, cfX;
    ConfigurationFixedSide::Moving movT, movX, movP;  // T, X, P centred once per arrangement
    PartialMatrixControls components[kControlSets];
    bool componentsReady[kControlSets] = {};
    bool componentsOk[kControlSets] = {};
    // R alone, which no partial of an arrangement takes (ExplainedByPart),
    // set once per arrangement.
    ControlParts raoParts;
    bool raoPartsReady = false;
    OwnedMatrix<double> residuals[kControlSets][kSides];
    bool residualsReady[kControlSets][kSides] = {};
    // Each side explained by a set of controls (Explained), decided from the
    // sum of squares its coefficient forms of its residuals.
    bool explained[kControlSets][kSides] = {};
    bool explainedReady[kControlSets][kSides] = {};
    // Each side with a column the components fit whatever its values
    // (NoRoom).
    bool noRoom[kControlSets][kSides] = {};
    bool noRoomReady[kControlSets][kSides] = {};
    // Each side whose residuals the components leave one direction
    // (OneDirection).
    bool oneDirection[kControlSets][kSides] = {};
    bool oneDirectionReady[kControlSets][kSides] = {};
    ResidualGramSide gramSides[kControlSets][kSides];
    bool gramSidesReady[kControlSets][kSides] = {};
    // A new arrangement, or the other frame: every component and residual
    // formed again.
    void Again();
  };
  Formed formed_;
  Frame all_, typed_;
  Frame* frame_ = &all_;
  std::vector<int> typedFrameKey_;  // the communities without T typed_'s fixed sides are over
  bool typedFrameFixed_ = false;
  OwnedMatrix<double> filledT_;  // T as a side of a partial (TraitsAtColumnMeans)
  double AgainstYZ(Side yz, Side s);
  void TypedFrame(int m);
  bool OverCommunitiesOfT();
  bool overTyped_ = false;  // a pass whose statistics on T are over typed_ alone
  ConfigurationFixedSide pmcCoefficient_;
  // The observed pass: the partials Pmc found NaN because their controls'
  // components fit a column of a side whatever its values.
  bool fitWhatever_[kJointStatistics] = {};
  // ... and the variables of E that leave them so (NoteShortE).
  std::vector<ShortVariableOfE> shortOfE_;
  void NoteShortE(int statistic, int components, bool byShared);
  RaoPrepared raoSb_, raoSf_;  // work storage reading the record's Rao dissimilarities

  // The sides without variance in the observed pass (T, X, P or R the same
  // in every community up to rounding): their statistics are not computable,
  // and the Mantel partials they control are the correlations of the two
  // tested sides in every pass (HasSpread decides for the partial matrix
  // correlations once per arrangement and set of controls). The observed
  // pass forms them; another worker's passes take the record's.
  JointConstantSides constant_;
  double value_[kJointStatistics];
};

JointTest::JointTest(Input& in, const JointPrepared& prep, bool observing)
    : in_(in),
      prep_(prep),
      nComm_(in.nComm),
      nOTU_(in.nOTU),
      nTraits_(in.nTraits),
      nTypes_(in.nTypes),
      nTaxa_(in.phylogeny ? in.nTaxa : 0),
      nEnv_(in.nEnv),
      nPhylVar_(in.phylogeny ? in.nPhylVar : 0),
      measure_(in.corrMeasure),
      mantel_(in.corrMeasure == 1),
      phyl_(in.phylogeny),
      trace_(in.saveIntermediate && in.rndDataFile),
      code_(TranslateReseOpt_VELDRA_TARVIX(in.reseOpt)) {
  for (double& v : value_) v = kNaN;
  comparable_ = nComm_ >= 2;

  if (prep_.traitsMissing) {
    meanWeight_ = OwnedVector<double>(nTraits_);
    meanIncluded_ = OwnedVector<int>(nTraits_);
  }

  T_ = OwnedMatrix<double>(nComm_, nTraits_);
  if (prep_.Bc) Tc_ = OwnedMatrix<double>(nComm_, nTraits_);
  X_ = OwnedMatrix<double>(nComm_, nTypes_);
  P_ = OwnedMatrix<double>(nComm_, nTaxa_);
  R_ = OwnedMatrix<double>(nComm_, 1);
  Rf_ = OwnedMatrix<double>(nComm_, 1);
  all_.n = nComm_;
  all_.T = CoefficientTraits();
  all_.Treal = T_.get();
  all_.X = X_.get();
  all_.P = P_.get();
  all_.R = R_.get();
  all_.E = prep_.E;
  all_.Y = prep_.Y;
  all_.Z = prep_.Z;
  if (mantel_) {
    DT_ = OwnedMatrix<double>(nComm_, nComm_);
    DX_ = OwnedMatrix<double>(nComm_, nComm_);
    DR_ = OwnedMatrix<double>(nComm_, nComm_);
    if (phyl_) {
      DP_ = OwnedMatrix<double>(nComm_, nComm_);
      DRf_ = OwnedMatrix<double>(nComm_, nComm_);
    }
    work_ = OwnedMatrix<double>(nComm_, std::max(std::max(nTypes_, nTaxa_), nTraits_));
    distT_ = RowDistances(nComm_, nTraits_, prep_.missingInT);
    distX_ = RowDistances(nComm_, nTypes_, prep_.missingInX);
    if (phyl_) distP_ = RowDistances(nComm_, nTaxa_, prep_.missingInP);
    if (phyl_) inverse_ = OwnedVector<int>(nOTU_);
  } else {
    frame_->cfE.Fix(measure_, nComm_, nEnv_, prep_.E);
    frame_->cfY.Fix(measure_, nComm_, nOTU_, prep_.Y);
    frame_->cfZ.Fix(measure_, nComm_, nOTU_, prep_.Z);
    if (measure_ == ConfigurationFixedSide::kRV) {
      frame_->gramY.Fix(nComm_, nOTU_, prep_.Y);
      frame_->gramZ.Fix(nComm_, nOTU_, prep_.Z);
    }
    if (phyl_) cfBn_.Fix(measure_, nOTU_, nTraits_, ReadOnlyRows(prep_.Bn));
  }

  const bool copies = trace_ || !prep_.listIsPermutation;
  if (trace_) {
    Brnd_ = OwnedMatrix<float>(nOTU_, nTraits_);
    Urnd_ = OwnedMatrix<double>(nOTU_, nTypes_);
    Qrnd_ = OwnedMatrix<double>(nOTU_, nTaxa_);
  }
  if (copies) {
    Srnd_ = OwnedMatrix<double>(nOTU_, nOTU_);
    if (phyl_) SfRnd_ = OwnedMatrix<double>(nOTU_, nOTU_);
  }
  if (!prep_.listIsPermutation && phyl_ && !mantel_) phylVarRnd_ = OwnedMatrix<float>(nOTU_, nPhylVar_);
  raoSb_ = RaoPrepared::Sharing(prep_.raoSb);
  if (phyl_) raoSf_ = RaoPrepared::Sharing(prep_.raoSf);
  if (observing) return;
  observing_ = false;
  constant_ = prep_.constant;
}

// ---------------------------------------------------------------------------
// Comparisons

double JointTest::Mantel(const MatrixCorrFixedSide& fixed, double** fixedMatrix, double** moving,
                         bool twoCommunityRule) {
  if (twoCommunityRule && nComm_ < 3)
    return TwoCommunityAgreement(fixedMatrix[0][1], moving[0][1], MissingPairRule::kNotComputable);
  bool computable = false;
  const double r = fixed.Corr(moving, &computable);
  return observing_ && !computable ? kNaN : r;
}

double JointTest::Mantel(double** a, double** b, bool twoCommunityRule) {
  if (twoCommunityRule && nComm_ < 3) return TwoCommunityAgreement(a[0][1], b[0][1], MissingPairRule::kNotComputable);
  const double r = MatrixCorr(nComm_, a, b);
  if (observing_) {
    bool computable = false;
    MatrixCorrFixedSide(nComm_, a).Corr(b, &computable);
    if (!computable) return kNaN;
  }
  return r;
}

int JointTest::Columns(Side s) const {
  switch (s) {
    case kSideT: return nTraits_;
    case kSideX: return nTypes_;
    case kSideP: return nTaxa_;
    case kSideE: return nEnv_;
    default: return nOTU_;
  }
}

double** JointTest::Matrix(Side s) const {
  switch (s) {
    case kSideT: return frame_->T;
    case kSideX: return frame_->X;
    case kSideP: return frame_->P;
    case kSideE: return frame_->E;
    case kSideY: return frame_->Y;
    default: return frame_->Z;
  }
}

// A new arrangement: the Rao values, every component and residual are formed
// again.
void JointTest::NewArrangement() {
  raoFormed_ = sharedCorrelations_ = false;
  formed_.Again();
}

void JointTest::Formed::Again() {
  raoPartsReady = false;
  for (int c = 0; c < kControlSets; ++c) {
    componentsReady[c] = false;
    for (int s = 0; s < kSides; ++s)
      residualsReady[c][s] = gramSidesReady[c][s] = explainedReady[c][s] = noRoomReady[c][s] =
          oneDirectionReady[c][s] = false;
  }
}

// The controls of a set into all (two at most); returns their number.
int JointTest::Controls(ControlSet c, ControlMatrix* all) const {
  const Frame& f = *frame_;
  const ControlMatrix t{nTraits_, in_.traitSelection, f.T, f.Treal}, x{nTypes_, nullptr, f.X},
      p{nTaxa_, nullptr, f.P}, r{1, nullptr, f.R};
  int count = 0;
  switch (c) {
    case kByT: all[count++] = t; break;
    case kByX: all[count++] = x; break;
    case kByP: all[count++] = p; break;
    case kByTP: all[count++] = t; all[count++] = p; break;
    case kByTR: all[count++] = t; all[count++] = r; break;
    default: break;
  }
  return count;
}

// The components of a set of controls (a control column without spread
// leaves them in the preparation; with none left the residuals are the
// centred matrices and the result the plain coefficient). Null when the
// controls are malformed.
PartialMatrixControls* JointTest::Components(ControlSet c) {
  if (!formed_.componentsReady[c]) {
    ControlMatrix all[2];
    const int count = Controls(c, all);
    formed_.componentsOk[c] =
        formed_.components[c].Prepare(frame_->n, std::span<const ControlMatrix>(all, count), in_.overfitFactor);
    formed_.componentsReady[c] = true;
  }
  return formed_.componentsOk[c] ? &formed_.components[c] : nullptr;
}

// The matrix of side s as its residuals take it: T as a side takes the
// missing-cell rule of T as a control.
double** JointTest::SideMatrix(Side s) {
  return s == kSideT && prep_.traitsMissing
             ? TraitsAtColumnMeans(frame_->n, nTraits_, in_.traitSelection, Matrix(s), filledT_)
             : Matrix(s);
}

double** JointTest::Residuals(ControlSet c, Side s) {
  OwnedMatrix<double>& r = formed_.residuals[c][s];
  if (!formed_.residualsReady[c][s]) {
    if (r.rows() < frame_->n || r.cols() < Columns(s)) r = OwnedMatrix<double>(frame_->n, Columns(s));
    formed_.components[c].ProjectedResiduals(Columns(s), SideMatrix(s), r.get());
    formed_.residualsReady[c][s] = true;
  }
  return r.get();
}

// Whether side s is explained by the controls c, its residuals on their
// components keeping the centred sum of squares `after` (formed by the
// coefficient that takes them): PartialMatrixControls::Explains against the
// side's sum of squares before them, decided once per arrangement.
bool JointTest::Explained(ControlSet c, Side s, double after) {
  if (!formed_.explainedReady[c][s]) {
    const double before = Squares(s, Matrix(s));
    bool explained = ExplainedByControls(before, after) && !NoRoom(c, s);
    if (!explained && formed_.components[c].SpanExtra() > 0)
      explained = formed_.components[c].Explains(Columns(s), SideMatrix(s), before, after, Residuals(c, s));
    formed_.explained[c][s] = explained;
    formed_.explainedReady[c][s] = true;
  }
  return formed_.explained[c][s];
}

// Whether a column of side s has values in no more communities than the
// components of the controls c plus one (PartialMatrixControls::
// ComponentsLeaveNoRoomFor): they fit it whatever its values. Decided once
// per arrangement from the side's fewest present cells (FewestPresent).
bool JointTest::NoRoom(ControlSet c, Side s) {
  if (!formed_.noRoomReady[c][s]) {
    formed_.noRoom[c][s] = formed_.components[c].ComponentsLeaveNoRoomFor(Columns(s), SideMatrix(s), FewestPresent(s));
    formed_.noRoomReady[c][s] = true;
  }
  return formed_.noRoom[c][s];
}

// The fewest present cells of a column of side s that has any, over the
// frame's communities (0 where none has; -1 where the cells must be read).
// E, Y and Z are counted once per frame. T as a side holds its missing
// cells at their column's mean, so its columns are whole or empty once no
// cell of B is missing; X and P hold no -999 unless a product can come out
// at it (ProductMayHoldMissing): otherwise every column of theirs has a
// value in each community.
int JointTest::FewestPresent(Side s) { return PresentCount(s, false); }

// The communities every column of side s with a value has its values at,
// where they are the same for each (SharedRows over the frame's
// communities; 0 otherwise; -1 where the cells must be read), counted as
// FewestPresent counts.
int JointTest::SharedPresent(Side s) { return PresentCount(s, true); }

// FewestPresent (or SharedPresent, `shared`): E's, Y's and Z's counted once
// per frame.
int JointTest::PresentCount(Side s, bool shared) {
  Frame& f = *frame_;
  switch (s) {
    case kSideT: return prep_.traitsMissing ? -1 : f.n;
    case kSideX: return prep_.missingInX ? -1 : f.n;
    case kSideP: return prep_.missingInP ? -1 : f.n;
    default: break;
  }
  if (f.fewestReady[s]) return shared ? f.shared[s] : f.fewest[s];
  double** m = Matrix(s);
  int fewest = 0;
  for (int j = 0; j < Columns(s); ++j) {
    int present = 0;
    for (int i = 0; i < f.n; ++i) present += IsMissing(m[i][j]) ? 0 : 1;
    if (present > 0 && (fewest == 0 || present < fewest)) fewest = present;
  }
  f.fewest[s] = fewest;
  f.shared[s] = fewest > 0 ? SharedRows(f.n, Columns(s), m, fewest) : 0;
  f.fewestReady[s] = true;
  return shared ? f.shared[s] : f.fewest[s];
}

// Whether the residuals of side s on the components of the controls c can
// only lie along one direction the communities and the components fix
// (PartialMatrixControls::LeavesOneDirectionFor): the coefficients, blind
// to a side's scale and sign, then read nothing of its values. Decided once
// per arrangement from the side's shared present cells (SharedPresent).
bool JointTest::OneDirection(ControlSet c, Side s) {
  if (!formed_.oneDirectionReady[c][s]) {
    formed_.oneDirection[c][s] =
        formed_.components[c].LeavesOneDirectionFor(Columns(s), SideMatrix(s), SharedPresent(s));
    formed_.oneDirectionReady[c][s] = true;
  }
  return formed_.oneDirection[c][s];
}

// E of the frame with its values at the same two of more communities: its
// centred columns lie along one direction those communities fix, so the
// coefficients without controls read nothing of its values.
bool JointTest::EOneDirection() {
  if (nEnv_ < 1 || !Matrix(kSideE) || frame_->n <= 2) return false;
  const int shared = SharedPresent(kSideE);
  return shared > 0 && shared <= 2;
}

// A coefficient of the frame's fixed E with m (or the q columns of m): NaN
// where E leaves one direction (EOneDirection, as the fixed side itself
// decides), recorded by the observed pass as a statistic E's communities
// leave without room.
double JointTest::AgainstE(int statistic, const ConfigurationFixedSide::Moving& m) {
  return ELeavesNoRoom(statistic) ? kNaN : frame_->cfE.Coeff(m);
}

double JointTest::AgainstE(int statistic, int q, double** m) {
  return ELeavesNoRoom(statistic) ? kNaN : frame_->cfE.Coeff(q, m);
}

bool JointTest::ELeavesNoRoom(int statistic) {
  const bool none = EOneDirection();
  if (observing_) NoteShortE(statistic, none ? 0 : -1, true);
  return none;
}

// The observed pass: a statistic left NaN by the room its controls'
// `components` leave E (fitWhatever_), with the variables of E of the frame
// that have too few values for them: each with values at no more
// communities than the components plus one, or, where `byShared` (E's
// columns with their values at the same communities), every one at no more
// than the components plus two. `components` -1: the statistic is formed
// again, nothing noted.
void JointTest::NoteShortE(int statistic, int components, bool byShared) {
  std::erase_if(shortOfE_, [statistic](const ShortVariableOfE& v) { return v.statistic == statistic; });
  fitWhatever_[statistic] = components >= 0;
  if (components < 0 || statistic >= kJointCounted) return;
  double** E = Matrix(kSideE);
  const int n = frame_->n;
  if (!E) return;
  const int shared = byShared ? SharedPresent(kSideE) : 0;
  for (int j = 0; j < nEnv_; ++j) {
    int present = 0;
    for (int i = 0; i < n; ++i) present += IsMissing(E[i][j]) ? 0 : 1;
    const bool oneDirection = shared > 0 && present == shared && present <= components + 2;
    if (present == 0 || (present > components + 1 && !oneDirection)) continue;
    shortOfE_.push_back({statistic, j, present, oneDirection ? components + 3 : components + 2,
                         VariesBeyondRounding(n, E, j)});
  }
}

// A side that a part of the controls c explains, one control alone
// (ControlParts): explained by all of them. T alone and P alone are the
// controls of the arrangement's partials on them, whose decisions are read
// (ExplainedAlone); R alone, which no partial takes, is tried by its own
// components.
bool JointTest::ExplainedByPart(ControlSet c, Side s) {
  // Only two controls whose components together leave out a direction, or
  // leave no room over the rows of a column of the side, can leave to one
  // of them what all of them do not explain: every other partial of an
  // arrangement pays nothing here.
  if (c != kByTP && c != kByTR) return false;
  if (!formed_.components[c].LeavesOutADirection() &&
      !formed_.components[c].LeavesNoRoomFor(Columns(s), SideMatrix(s)))
    return false;
  if (ExplainedAlone(kByT, s)) return true;
  if (c == kByTP) return ExplainedAlone(kByP, s);
  if (!formed_.raoPartsReady) {
    ControlMatrix all[2];
    const int count = Controls(c, all);
    formed_.raoParts.Set(formed_.components[c], std::span<const ControlMatrix>(all, count), in_.overfitFactor);
    formed_.raoPartsReady = true;
  }
  static constexpr char kTDecided[2] = {1, 0};  // T, then R
  return formed_.raoParts.Explains(Columns(s), SideMatrix(s), Squares(s, Matrix(s)), kTDecided);
}

// Whether the controls c alone (T, or P) explain side s in this arrangement:
// the decision of the partial on them (Explained), made where that partial
// did not reach the side from the residuals it forms on their components.
bool JointTest::ExplainedAlone(ControlSet c, Side s) {
  if (!Components(c)) return false;
  if (formed_.explainedReady[c][s]) return formed_.explained[c][s];
  return Explained(c, s, PresentSquares(frame_->n, Columns(s), Residuals(c, s)));
}

// The centred sum of squares of side s (m: its matrix): T's, X's and P's as
// their coefficients of this arrangement centred them (T's missing cells,
// at their column's mean where T is a side, add nothing), E's, Y's and Z's
// once for every arrangement.
double JointTest::Squares(Side s, double** m) {
  switch (s) {
    case kSideT: return formed_.movT.Squares();
    case kSideX: return formed_.movX.Squares();
    case kSideP: return formed_.movP.Squares();
    default: break;
  }
  if (!frame_->squaresReady[s]) {
    frame_->squares[s] = CentredSquares(frame_->n, Columns(s), m);
    frame_->squaresReady[s] = true;
  }
  return frame_->squares[s];
}

const ResidualGramSide& JointTest::GramSide(ControlSet c, Side s) {
  if (!formed_.gramSidesReady[c][s]) {
    formed_.gramSides[c][s].Set(frame_->n, Columns(s), Residuals(c, s));
    formed_.gramSidesReady[c][s] = true;
  }
  return formed_.gramSides[c][s];
}

// A moving configuration against Y or Z: RV through their prepared Gram
// matrices (n x n products, cheaper than the fixed side's cross product
// while Y and Z have more columns than there are communities).
// Under RV typed_'s fixed sides of Y and Z are fixed only where one is
// first asked for: their Gram matrices serve wherever they apply.
double JointTest::AgainstYZ(Side yz, Side s) {
  Frame& f = *frame_;
  if (nOTU_ > f.n) {
    ResidualGramFixedSide& gram = yz == kSideY ? f.gramY : f.gramZ;
    PartialMatrixControls* plain = Components(kPlain);
    double r = 0;
    if (plain && gram.Applies(*plain) && gram.RV(*plain, GramSide(kPlain, s), &r)) return r;
  }
  if (!f.yzFixed) {
    f.cfY.Fix(measure_, f.n, nOTU_, f.Y);
    f.cfZ.Fix(measure_, f.n, nOTU_, f.Z);
    f.yzFixed = true;
  }
  return (yz == kSideY ? f.cfY : f.cfZ).Coeff(Columns(s), Matrix(s));
}

// The partial matrix correlation of a and b on the controls c
// (PartialMatrixCorrelation with its fixed-side coefficient); for RV, Y and
// Z against a residual matrix through their prepared Gram matrices. A side
// the controls explain gives 0 (ExplainedByControls), decided in every
// arrangement as the controls change with it.
double JointTest::Pmc(int statistic, Side a, Side b, ControlSet c) {
  if (observing_) NoteShortE(statistic, -1, false);
  PartialMatrixControls* components = Components(c);
  if (!components) return kNaN;
  if (ExplainedByPart(c, a) || ExplainedByPart(c, b)) return 0;
  // Neither side explained by a part, but the components fit a column of
  // one whatever its values, or leave its residuals one direction: nothing
  // to compare. A side explained still gives 0 first, decided from its
  // residuals alone (no coefficient is formed); one without room cannot be.
  if (TellsNothing(c, a) || TellsNothing(c, b)) {
    if (observing_) NoteShortE(statistic, components->Axes(), b == kSideE && OneDirection(c, b));
    const auto explained = [&](Side s) {
      return !NoRoom(c, s) && Explained(c, s, PresentSquares(frame_->n, Columns(s), Residuals(c, s)));
    };
    return explained(a) || explained(b) ? 0 : kNaN;
  }
  double** ra = Residuals(c, a);
  if (b == kSideY || b == kSideZ) {
    ResidualGramFixedSide& gram = b == kSideY ? frame_->gramY : frame_->gramZ;
    if (gram.Applies(*components)) {
      const ResidualGramSide& side = GramSide(c, a);
      if (Explained(c, a, side.Squares())) return 0;
      double r = 0;
      if (gram.RV(*components, side, &r)) return r;
    }
  }
  pmcCoefficient_.Fix(measure_, frame_->n, Columns(a), ra);
  if (Explained(c, a, pmcCoefficient_.Squares())) return 0;
  double** rb = Residuals(c, b);
  const double squares = pmcCoefficient_.Centre(Columns(b), rb);
  if (Explained(c, b, squares)) return 0;
  return pmcCoefficient_.CentredCoeff(Columns(b), squares);
}

// The resemblance matrix between communities for a code of ResemblanceLib:
// the prepared distances for codes 2, 3 and 18 (upper triangle only, which
// is all the correlations read), the dispatcher for the others.
void JointTest::Distances(RowDistances& prepared, int cols, double** m, double** d, int code) {
  if (nComm_ < 1) return;
  switch (code) {
    case 2: prepared.CityBlock(m, d); break;
    case 3: prepared.Euclidean(m, d); break;
    case 18: prepared.Chord(m, d); break;
    default: ResemblanceLib(nComm_, cols, m, d, 1, code, 0, nullptr, 0, 0, 0, false, work_.get());
  }
}

// ---------------------------------------------------------------------------
// Blocks

// The selected cells of T of the communities without any OTU present to
// missing, when the caller asks for it (they hold 0 otherwise).
void JointTest::ClearEmptyCommunities() {
  if (!in_.emptyCommunitiesWithoutT || !prep_.traitsFormed) return;
  for (int i = 0; i < nComm_; ++i) {
    if (prep_.start[i] != prep_.start[i + 1]) continue;
    for (int j = 0; j < nTraits_; ++j)
      if (in_.traitSelection[j] == 1) T_[i][j] = kMissing<double>;
  }
}

// RV and Procrustes: Tc = the community means of B's centred rows, each
// column divided by the norm of T's (that NormalizeColsMV divides T by), so
// Tc is the normalised T less a constant in each column, which the
// coefficients centre away, without the cancellation of centring T itself
// (a trait varying by a tiny part of its values keeps that variation, in
// every OTU order). T's cells without a value are Tc's; a community
// without any OTU present (T 0) takes minus the means.
void JointTest::CentredTraits() {
  if (!prep_.Bc || nComm_ < 1 || nTraits_ < 1) return;
  const int* list = observing_ ? nullptr : cur_;
  double** Tc = Tc_.get();
  if (prep_.traitsMissing && prep_.completeProducts)
    CompleteMeans(nComm_, nTraits_, prep_.W1, prep_.start, prep_.present, prep_.Bc, prep_.Bp, list,
                  in_.traitSelection, Tc);
  else if (prep_.traitsMissing)
    PresentMeans(nComm_, nTraits_, prep_.W1, prep_.start, prep_.present, prep_.Bc, list, in_.traitSelection,
                 meanWeight_.get(), meanIncluded_.get(), Tc);
  else if (prep_.completeProducts)
    CompleteProduct(nComm_, nTraits_, prep_.W1, prep_.start, prep_.present, prep_.Bc, list, Tc);
  else
    PresentProduct(nComm_, nTraits_, prep_.W1, prep_.start, prep_.present, prep_.Bc, list, in_.traitSelection, Tc);
  for (int j = 0; j < nTraits_; ++j) {
    double squares = 0;
    for (int i = 0; i < nComm_; ++i)
      if (!IsMissing(T_[i][j])) squares += T_[i][j] * T_[i][j];
    const double norm = squares > 0 ? std::sqrt(squares) : 1.0;
    for (int i = 0; i < nComm_; ++i) {
      if (IsMissing(T_[i][j])) {
        Tc[i][j] = kMissing<double>;
        continue;
      }
      if (prep_.start[i] == prep_.start[i + 1] && in_.traitSelection[j] == 1) Tc[i][j] = -prep_.BcMeans[j];
      Tc[i][j] /= norm;
    }
  }
}

void JointTest::TraitBlock() {
  NewArrangement();
  if (observing_) {
    if (nComm_ > 0 && nTraits_ > 0) prep_.ObservedMeans(nTraits_, prep_.B, in_.traitSelection, T_.get());
  } else {
    if (prep_.traitsMissing && prep_.completeProducts)
      CompleteMeans(nComm_, nTraits_, prep_.W1, prep_.start, prep_.present, prep_.Bd, prep_.Bp, cur_,
                    in_.traitSelection, T_.get());
    else if (prep_.traitsMissing)
      PresentMeans(nComm_, nTraits_, prep_.W1, prep_.start, prep_.present, prep_.B, cur_, in_.traitSelection,
                   meanWeight_.get(), meanIncluded_.get(), T_.get());
    else if (prep_.completeProducts)
      CompleteProduct(nComm_, nTraits_, prep_.W1, prep_.start, prep_.present, prep_.Bd, cur_, T_.get());
    else
      PresentProduct(nComm_, nTraits_, prep_.W1, prep_.start, prep_.present, prep_.B, cur_, in_.traitSelection,
                     T_.get());
    if (trace_)
      for (int k = 0; k < nOTU_ && nTraits_ > 0; ++k) {
        const float* from = prep_.B[cur_[k] - 1];
        for (int j = 0; j < nTraits_; ++j) Brnd_[k][j] = from[j];
      }
  }
  ClearEmptyCommunities();
  CentredTraits();
  if (nComm_ > 0 && nTraits_ > 0) NormalizeColsMV(nComm_, nTraits_, T_.get(), T_.get());
  if (observing_)
    for (int i = 0; i < nComm_; ++i)
      for (int j = 0; j < nTraits_; ++j) in_.T[i][j] = T_[i][j];
  if (!prep_.traitsVary) TraitsWithoutVariationEverywhere();
  TraitGroup();
}

// No selected trait varies: each column's cells without a value take the
// column's mean (ColumnWithMissingAtMean), so that every community has a
// value of T and T stays without variance (a control that removes nothing).
void JointTest::TraitsWithoutVariationEverywhere() {
  for (int j = 0; j < nTraits_; ++j) {
    if (in_.traitSelection[j] != 1) continue;
    ColumnWithMissingAtMean(nComm_, T_.get(), j, T_.get(), j);
    if (prep_.Bc) ColumnWithMissingAtMean(nComm_, Tc_.get(), j, Tc_.get(), j);
  }
}

void JointTest::TraitGroup() {
  if (observing_) constant_.T = !HasSpread(nComm_, {nTraits_, in_.traitSelection, T_.get()});
  TraitCorrelations();
  Blank({kJTE, kJTY, kJTZ}, constant_.T);
  BlankFixedSides();
}

void JointTest::TraitCorrelations() {
  if (mantel_) {
    Distances(distT_, nTraits_, T_.get(), DT_.get(), 3);
    uncommonT_ = prep_.traitsMissing && nTraits_ > 0
                     ? MarkPairsWithoutCommonVariable(nComm_, nTraits_, T_.get(), in_.traitSelection, DT_.get())
                     : 0;
    pairsOfT_ = false;
    if (!comparable_) return;
    pairsOfT_ = PairsOfTTogether();
    if (pairsOfT_) return;  // formed over the pairs of T with the others (DefinedPairsOfT)
    value_[kJTE] = Mantel(*prep_.fixDE, in_.DE, DT_.get(), true);
    value_[kJTY] = Mantel(*prep_.fixDY, in_.DY, DT_.get(), true);
    value_[kJTZ] = Mantel(*prep_.fixDZ, in_.DZ, DT_.get(), true);
  } else {
    overTyped_ = OverCommunitiesOfT();
    if (overTyped_) return;  // over the communities with T alone (DefinedCommunitiesOfT)
    formed_.movT.Set(measure_, nComm_, nTraits_, CoefficientTraits());
    formed_.cfT.Fix(measure_, formed_.movT);
    if (!comparable_) return;
    value_[kJTE] = AgainstE(kJTE, formed_.movT);
    value_[kJTY] = AgainstYZ(kSideY, kSideT);
    value_[kJTZ] = AgainstYZ(kSideZ, kSideT);
  }
}

void JointTest::CompositionBlock() {
  const int* list = observing_ ? nullptr : cur_;
  if (prep_.completeProducts) {
    CompleteProduct(nComm_, nTypes_, in_.W, prep_.start, prep_.present, prep_.Ud, list, X_.get());
    if (phyl_) CompleteProduct(nComm_, nTaxa_, in_.W, prep_.start, prep_.present, prep_.Qd, list, P_.get());
  } else {
    PresentProduct(nComm_, nTypes_, in_.W, prep_.start, prep_.present, prep_.U, list, nullptr, X_.get());
    if (phyl_) PresentProduct(nComm_, nTaxa_, in_.W, prep_.start, prep_.present, prep_.Q, list, nullptr, P_.get());
  }
  if (observing_) {
    if (in_.keepOutputs)
      for (int i = 0; i < nComm_; ++i)
        for (int j = 0; j < nTypes_; ++j) in_.X[i][j] = X_[i][j];
    if (phyl_)
      for (int i = 0; i < nComm_; ++i)
        for (int j = 0; j < nTaxa_; ++j) in_.P[i][j] = P_[i][j];
  } else if (trace_) {
    Permute(nOTU_, nTypes_, prep_.U, Urnd_.get());
    if (phyl_) Permute(nOTU_, nTaxa_, prep_.Q, Qrnd_.get());
  }
  CompositionGroups();
}

void JointTest::CompositionGroups() {
  if (observing_) {
    constant_.X = !HasSpread(nComm_, {nTypes_, nullptr, X_.get()});
    constant_.P = phyl_ && !HasSpread(nComm_, {nTaxa_, nullptr, P_.get()});
  }
  double* v = value_;
  if (mantel_) {
    Distances(distX_, nTypes_, X_.get(), DX_.get(), code_);
    if (phyl_) Distances(distP_, nTaxa_, P_.get(), DP_.get(), code_);
    if (!comparable_) return;
    v[kJXE] = Mantel(*prep_.fixDE, in_.DE, DX_.get(), true);
    if (!observing_ && nComm_ >= 3) {
      // r(XT) of a random pass with r(XR) and r(TR) in one run of the passes
      // (the Rao values of the arrangement are formed first).
      RaoValues();
      if (pairsOfT_) v[kJXR] = MatrixCorr(nComm_, DX_.get(), DR_.get());  // r(XT), r(TR): DefinedPairsOfT
      else MatrixCorrSharedSide(nComm_, DX_.get(), DT_.get(), DR_.get(), &v[kJXR], &v[kJTR], &v[kJXT]);
      sharedCorrelations_ = true;
    } else {
      v[kJXT] = Mantel(DX_.get(), DT_.get(), true);
    }
    v[kJXY] = Mantel(*prep_.fixDY, in_.DY, DX_.get(), true);
    v[kJXZ] = Mantel(*prep_.fixDZ, in_.DZ, DX_.get(), true);
    Blank({kJXE, kJXY, kJXZ, kJXT}, constant_.X);
    Blank({kJXT}, constant_.T);
    BlankFixedSides();
    JointCompositionPartials(v, constant_);
    BlankFixedSides();
    if (!phyl_) return;
    if (observing_) v[kJBF] = ObservedBF();
    v[kJPE] = Mantel(*prep_.fixDE, in_.DE, DP_.get(), true);
    if (!pairsOfT_) v[kJPT] = Mantel(DP_.get(), DT_.get(), true);
    v[kJPX] = Mantel(DP_.get(), DX_.get(), true);
    Blank({kJPE, kJPT, kJPX}, constant_.P);
    Blank({kJPT}, constant_.T);
    Blank({kJPX}, constant_.X);
    BlankFixedSides();
    JointPhylogenyPartials(v, constant_);
    BlankFixedSides();
    return;
  }
  formed_.movX.Set(measure_, nComm_, nTypes_, X_.get());
  formed_.cfX.Fix(measure_, formed_.movX);
  if (!comparable_) return;
  // The statistics on T of a pass over the communities with T alone
  // (overTyped_) are left to DefinedCommunitiesOfT.
  const bool onT = !overTyped_;
  v[kJXE] = AgainstE(kJXE, formed_.movX);
  if (onT) v[kJXT] = formed_.cfT.Coeff(formed_.movX);
  v[kJXY] = AgainstYZ(kSideY, kSideX);
  v[kJXZ] = AgainstYZ(kSideZ, kSideX);
  if (onT) {
    v[kJXE_T] = Pmc(kJXE_T, kSideX, kSideE, kByT);
    v[kJXY_T] = Pmc(kJXY_T, kSideX, kSideY, kByT);
    v[kJXZ_T] = Pmc(kJXZ_T, kSideX, kSideZ, kByT);
  }
  Blank({kJXE, kJXY, kJXZ, kJXT, kJXE_T, kJXY_T, kJXZ_T}, constant_.X);
  Blank({kJXT}, constant_.T);
  BlankFixedSides();
  if (!phyl_) return;
  if (observing_) v[kJBF] = ObservedBF();
  formed_.movP.Set(measure_, nComm_, nTaxa_, P_.get());
  v[kJPE] = AgainstE(kJPE, formed_.movP);
  if (onT) v[kJPT] = formed_.cfT.Coeff(formed_.movP);
  v[kJPX] = formed_.cfX.Coeff(formed_.movP);
  if (onT) {
    v[kJPX_T] = Pmc(kJPX_T, kSideP, kSideX, kByT);
    v[kJPE_T] = Pmc(kJPE_T, kSideP, kSideE, kByT);
  }
  v[kJPE_X] = Pmc(kJPE_X, kSideP, kSideE, kByX);
  if (onT) v[kJTE_P] = Pmc(kJTE_P, kSideT, kSideE, kByP);
  v[kJXE_P] = Pmc(kJXE_P, kSideX, kSideE, kByP);
  if (onT) v[kJXE_TP] = Pmc(kJXE_TP, kSideX, kSideE, kByTP);
  Blank({kJPE, kJPT, kJPX, kJPX_T, kJPE_T, kJPE_X}, constant_.P);
  Blank({kJPT, kJTE_P}, constant_.T);
  Blank({kJPX, kJPX_T, kJXE_P, kJXE_TP}, constant_.X);
  BlankFixedSides();
}

double JointTest::ObservedBF() {
  if (mantel_) {
    bool computable = false;
    const double r = prep_.fixSb->Corr(in_.Sf, &computable);
    if (!computable) return kNaN;
    return in_.SfIsDissimilarity ? -r : r;
  }
  return cfBn_.Coeff(nPhylVar_, prep_.phylVar);
}

double JointTest::RandomBF() {
  if (mantel_) {
    const double r = prep_.listIsPermutation ? prep_.fixSb->Corr(prep_.keptSf, cur_, inverse_.get())
                                             : prep_.fixSb->Corr(SfRnd_.get());
    return in_.SfIsDissimilarity ? -r : r;
  }
  if (prep_.listIsPermutation) return cfBn_.Coeff(nPhylVar_, prep_.phylVar, cur_);
  for (int k = 0; k < nOTU_; ++k)
    for (int j = 0; j < nPhylVar_; ++j) phylVarRnd_[k][j] = prep_.phylVar[cur_[k] - 1][j];
  return cfBn_.Coeff(nPhylVar_, phylVarRnd_.get());
}

void JointTest::SimilarityBlock() {
  if (!raoFormed_) RaoValues();
  RaoGroup();
  if (!observing_ && phyl_ && comparable_) value_[kJBF] = RandomBF();
}

// R and Rf of the arrangement, and with Mantel DR and DRf.
void JointTest::RaoValues() {
  raoFormed_ = true;
  double* R = nComm_ > 0 ? R_[0] : nullptr;  // one value per community, contiguous
  double* Rf = nComm_ > 0 ? Rf_[0] : nullptr;
  if (observing_) {
    // The routine of the random passes (IndexRearranged and IndexListed give
    // Index for the identity bit for bit), so that the observed arrangement
    // drawn again reaches its own values.
    for (int i = 0; i < nComm_; ++i) R[i] = raoSb_.Index(in_.W[i]);
    if (phyl_) {
      for (int i = 0; i < nComm_; ++i) Rf[i] = raoSf_.Index(in_.W[i]);
    }
    for (int i = 0; i < nComm_; ++i) {
      if (in_.keepOutputs) in_.R[i] = R[i];
      if (!(R[i] < 1)) raoValid_ = false;
      if (phyl_) {
        if (in_.keepOutputs) in_.Rf[i] = Rf[i];
        if (!(Rf[i] < 1)) rafValid_ = false;
      }
    }
  } else {
    if (!prep_.listIsPermutation || trace_) PermuteSimilarities();
    if (prep_.listIsPermutation) {
      for (int i = 0; i < nComm_; ++i) {
        const int* here = prep_.present + prep_.start[i];
        const int count = prep_.start[i + 1] - prep_.start[i];
        R[i] = raoSb_.IndexRearranged(in_.W[i], here, count, cur_);
        if (phyl_) Rf[i] = raoSf_.IndexRearranged(in_.W[i], here, count, cur_);
      }
    } else {
      for (int i = 0; i < nComm_; ++i) {
        const int* here = prep_.present + prep_.start[i];
        const int count = prep_.start[i + 1] - prep_.start[i];
        R[i] = raoSb_.IndexListed(in_.W[i], here, count, cur_);
        if (phyl_) Rf[i] = raoSf_.IndexListed(in_.W[i], here, count, cur_);
      }
    }
  }
  for (int i = 0; i < nComm_; ++i) {
    R[i] = RaoEquivalentNumber(R[i]);
    if (phyl_) Rf[i] = RaoEquivalentNumber(Rf[i]);
  }
  if (mantel_ && nComm_ > 0) {
    AbsoluteDifferences(nComm_, R, DR_.get());
    if (phyl_) AbsoluteDifferences(nComm_, Rf, DRf_.get());
  }
}

void JointTest::RaoGroup() {
  if (!comparable_) return;
  if (observing_) constant_.R = !HasSpread(nComm_, {1, nullptr, R_.get()});
  double* v = value_;
  const bool raoOk = !observing_ || raoValid_;
  const bool rafOk = !observing_ || rafValid_;
  if (mantel_) {
    v[kJRE] = raoOk ? Mantel(*prep_.fixDE, in_.DE, DR_.get(), false) : kNaN;
    if (observing_) {
      v[kJXR] = raoOk ? Mantel(DX_.get(), DR_.get(), false) : kNaN;
      v[kJTR] = raoOk ? Mantel(DT_.get(), DR_.get(), false) : kNaN;
    } else if (!sharedCorrelations_) {  // the values of MatrixCorr, as Mantel gives them in a random pass
      MatrixCorrSharedSide(nComm_, DX_.get(), DT_.get(), DR_.get(), &v[kJXR], &v[kJTR]);
    }
    if (phyl_) v[kJFE] = rafOk ? Mantel(*prep_.fixDE, in_.DE, DRf_.get(), false) : kNaN;
    Blank({kJRE, kJXR, kJTR}, constant_.R);
    Blank({kJXR}, constant_.X);
    Blank({kJTR}, constant_.T);
    BlankFixedSides();
    JointRaoPartials(v, constant_);
    BlankFixedSides();
    return;
  }
  v[kJRE] = raoOk ? AgainstE(kJRE, 1, R_.get()) : kNaN;
  v[kJXR] = raoOk ? formed_.cfX.Coeff(1, R_.get()) : kNaN;
  if (!overTyped_) v[kJTR] = raoOk ? formed_.cfT.Coeff(1, R_.get()) : kNaN;
  if (phyl_) v[kJFE] = rafOk ? AgainstE(kJFE, 1, Rf_.get()) : kNaN;
  if (!overTyped_) v[kJXE_TR] = raoOk ? Pmc(kJXE_TR, kSideX, kSideE, kByTR) : kNaN;
  Blank({kJRE, kJXR, kJTR}, constant_.R);
  Blank({kJXR, kJXE_TR}, constant_.X);
  Blank({kJTR}, constant_.T);
  BlankFixedSides();
}

// The communities of this arrangement without a value of a selected trait
// into withoutT_.
void JointTest::CommunitiesWithoutT() {
  RowsWithoutSelectedValue(nComm_, nTraits_, T_.get(), in_.traitSelection, noneLeftOut_, withoutT_);
}

// The fixed sides of the statistics on T over the communities with a value
// of T in this arrangement (withoutT_ decided, some community in it): the
// record's where they are those of the same communities, else this
// worker's, formed again only when those communities change.
const SidesOfT& JointTest::OfT() {
  if (prep_.sidesOfT && prep_.sidesOfT->without == withoutT_) return *prep_.sidesOfT;
  if (ownSidesOfT_ && ownSidesOfT_->without == withoutT_) return *ownSidesOfT_;
  if (!ownSidesOfT_) ownSidesOfT_ = std::make_unique<SidesOfT>();
  FormSidesOfT(*ownSidesOfT_);
  return *ownSidesOfT_;
}

// E by the record's rule over the communities with T (the rows of the
// others -999), as on the data without them, where the record gives the
// variables; under RV and Procrustes the rows of E, Y and Z of those
// communities; under Mantel DE so formed (its pairs with the others -999)
// and the deviations of DE (so formed, or the record's), DY and DZ over the
// pairs among those communities, in the sides' storage.
void JointTest::FormSidesOfT(SidesOfT& sides) {
  sides.without = withoutT_;
  sides.typed.clear();
  for (int i = 0, w = 0; i < nComm_; ++i) {
    if (w < static_cast<int>(withoutT_.size()) && withoutT_[static_cast<std::size_t>(w)] == i) ++w;
    else sides.typed.push_back(i);
  }
  sides.ecosystem = !withoutT_.empty() && in_.envData && nEnv_ >= 1 && nComm_ >= 1;
  if (sides.ecosystem) {
    if (sides.E.rows() != nComm_) sides.E = OwnedMatrix<double>(nComm_, nEnv_);
    for (int i = 0; i < nComm_; ++i) std::copy(in_.envData[i], in_.envData[i] + nEnv_, sides.E[i]);
    if (mantel_) {
      if (sides.DE.rows() != nComm_) sides.DE = OwnedMatrix<double>(nComm_, nComm_);
      EcosystemDissimilarityOver(nComm_, nEnv_, sides.E.get(), in_.envTypes, sides.DE.get(), in_.envRule, withoutT_,
                                 ecoOfTWork_);
      if (!sides.fixDE) sides.fixDE.emplace(nComm_);
      sides.fixDE->FixValues(sides.DE.get());
    } else {  // RV and Procrustes read E alone
      EcosystemVariablesOver(nComm_, nEnv_, sides.E.get(), in_.envTypes, in_.envRule, withoutT_, ecoOfTWork_);
    }
  }
  sides.pairs = false;
  if (!mantel_) {
    const int m = static_cast<int>(sides.typed.size());
    auto rows = [&](double** from, int cols, OwnedMatrix<double>& to) {
      if (to.rows() != m || to.cols() != std::max(cols, 1)) to = OwnedMatrix<double>(m, std::max(cols, 1));
      for (int r = 0; r < m; ++r)
        for (int j = 0; j < cols; ++j) to[r][j] = from[sides.typed[static_cast<std::size_t>(r)]][j];
    };
    rows(sides.ecosystem ? sides.E.get() : prep_.E, nEnv_, sides.Ek);
    rows(prep_.Y, nOTU_, sides.Yk);
    rows(prep_.Z, nOTU_, sides.Zk);
    if (measure_ == ConfigurationFixedSide::kProcrustes) {
      sides.cfY.Fix(measure_, m, nOTU_, sides.Yk.get());
      sides.cfZ.Fix(measure_, m, nOTU_, sides.Zk.get());
    } else {
      sides.gramY.Fix(m, nOTU_, sides.Yk.get());
      sides.gramZ.Fix(m, nOTU_, sides.Zk.get());
    }
    return;
  }
  if (!comparable_) return;
  const int m = static_cast<int>(sides.typed.size()), pairs = m * (m - 1) / 2;
  if (sides.devE.size() != pairs) {
    sides.devE = OwnedVector<double>(pairs);
    sides.devY = OwnedVector<double>(pairs);
    sides.devZ = OwnedVector<double>(pairs);
  }
  sides.pairs = KeptPairDeviations(sides.typed, sides.ecosystem ? sides.DE.get() : in_.DE, sides.devE.get(),
                                   &sides.squaresE) &&
                KeptPairDeviations(sides.typed, in_.DY, sides.devY.get(), &sides.squaresY) &&
                KeptPairDeviations(sides.typed, in_.DZ, sides.devZ.get(), &sides.squaresZ);
  sides.variesE = (sides.ecosystem ? *sides.fixDE : *prep_.fixDE).FixedHasVariance();
  sides.variesY = prep_.fixDY->FixedHasVariance();
  sides.variesZ = prep_.fixDZ->FixedHasVariance();
}

std::unique_ptr<SidesOfT> JointTest::SidesOfTToShare() {
  ecoOfTWork_ = EcosystemOverWork<double, double>();
  return std::move(ownSidesOfT_);
}

// Whether the statistics on T of this arrangement read an ecosystem side of
// their own: some community has no value of T (withoutT_, decided by the
// block that asks) and the record gives the variables E and DE are formed
// from (OfT).
bool JointTest::EcosystemOfT() {
  if (withoutT_.empty() || !in_.envData || nEnv_ < 1 || nComm_ < 1) return false;
  return OfT().ecosystem;
}

// Mantel, a random pass whose DT lacks exactly the pairs of the communities
// without T (enough pairs left) and whose fixed sides have every pair among
// the others: the statistics on T are formed together over those pairs
// (PairsOfTPass), the same values as each over DT's pairs.
bool JointTest::PairsOfTTogether() {
  if (observing_ || !mantel_ || uncommonT_ == 0 || nComm_ < 3) return false;
  if (!HasMinimumObservations(CommunityObservations(true, nComm_, uncommonT_), 0)) return false;
  CommunitiesWithoutT();
  const long long w = static_cast<long long>(withoutT_.size()), n = nComm_;
  if (uncommonT_ != w * (n - w) + w * (w - 1) / 2) return false;
  return OfT().pairs;
}

// Whether every random pass forms its statistics on T together
// (PairsOfTTogether), so that none copies DX, DR and DP without the pairs T
// lacks: the record's sides have every pair among the communities with T,
// the last pass's DT lacks exactly the pairs of the others (as every pass's
// within the patterns of missing traits), and DX and DP hold no -999.
bool JointTest::PairsOfTInEveryArrangement() const {
  const SidesOfT* sides = prep_.sidesOfT.get();
  if (!mantel_ || !sides || !sides->pairs || prep_.missingInX || (phyl_ && prep_.missingInP)) return false;
  const long long w = static_cast<long long>(sides->without.size()), n = nComm_;
  return uncommonT_ == w * (n - w) + w * (w - 1) / 2;
}

// MatrixCorr's passes over the pairs among the communities with T (typed,
// ascending) of the moving sides DT, DX, DR (and DP), each sum added in the
// order MatrixCorr visits the pairs, against each other and against the
// fixed sides' deviations over the same pairs: the sums of their
// correlations, each that of MatrixCorr over those pairs bit for bit. False
// when a moving side holds -999 at one of them.
struct PairsOfTSums {
  double t = 0, x = 0, r = 0, p = 0;  // squared deviations
  double te = 0, ty = 0, tz = 0, tx = 0, tr = 0, tp = 0, xe = 0, xy = 0, xz = 0, xr = 0, xp = 0, re = 0, pe = 0;
};

template <bool Phyl>
bool PairsOfTSumsOf(const std::vector<int>& typed, double** DT, double** DX, double** DR, double** DP,
                    const SidesOfT& f, PairsOfTSums& s) {
  const int m = static_cast<int>(typed.size());
  const int* c = typed.data();
  double st = 0, sx = 0, sr = 0, sp = 0;
  bool missing = false;
  for (int a = 0; a < m; ++a) {
    const double *t = DT[c[a]], *x = DX[c[a]], *r = DR[c[a]], *p = Phyl ? DP[c[a]] : nullptr;
    for (int b = a + 1; b < m; ++b) {
      const int j = c[b];
      missing |= IsMissing(t[j]) | IsMissing(x[j]) | IsMissing(r[j]);
      st = st + t[j];
      sx = sx + x[j];
      sr = sr + r[j];
      if (Phyl) {
        missing |= IsMissing(p[j]);
        sp = sp + p[j];
      }
    }
  }
  if (missing) return false;
  const double k = static_cast<double>(static_cast<long long>(m) * (m - 1) / 2);
  const double mt = st / k, mx = sx / k, mr = sr / k, mp = sp / k;
  const double *e = f.devE.get(), *y = f.devY.get(), *z = f.devZ.get();
  PairsOfTSums o;
  for (int a = 0, q = 0; a < m; ++a) {
    const double *t = DT[c[a]], *x = DX[c[a]], *r = DR[c[a]], *p = Phyl ? DP[c[a]] : nullptr;
    for (int b = a + 1; b < m; ++b, ++q) {
      const int j = c[b];
      const double dt = t[j] - mt, dx = x[j] - mx, dr = r[j] - mr;
      o.t = o.t + dt * dt;
      o.x = o.x + dx * dx;
      o.r = o.r + dr * dr;
      o.te = o.te + dt * e[q];
      o.ty = o.ty + dt * y[q];
      o.tz = o.tz + dt * z[q];
      o.tx = o.tx + dt * dx;
      o.tr = o.tr + dt * dr;
      o.xe = o.xe + dx * e[q];
      o.xy = o.xy + dx * y[q];
      o.xz = o.xz + dx * z[q];
      o.xr = o.xr + dx * dr;
      o.re = o.re + dr * e[q];
      if (Phyl) {
        const double dp = p[j] - mp;
        o.p = o.p + dp * dp;
        o.tp = o.tp + dt * dp;
        o.xp = o.xp + dx * dp;
        o.pe = o.pe + dp * e[q];
      }
    }
  }
  s = o;
  return true;
}

std::atomic<std::uint64_t> gPassesOfTTogether{0};  // joint_detail::PassesOfTTogether

// The statistics on T of a random pass over the pairs among the communities
// with T (PairsOfTTogether): r(TE), r(TY), r(TZ), r(XT), r(TR) and r(PT)
// into the values, r(XE), r(XY), r(XZ), r(RE), r(XR), r(PE) and r(PX) over
// the same pairs into overPairsOfT_, for the partials on T. A fixed side
// without variance gives 0, as its fixed side does. False (nothing formed)
// where a moving side lacks one of those pairs.
bool JointTest::PairsOfTPass() {
  const SidesOfT& f = OfT();
  PairsOfTSums s;
  const bool formed = phyl_ ? PairsOfTSumsOf<true>(f.typed, DT_.get(), DX_.get(), DR_.get(), DP_.get(), f, s)
                            : PairsOfTSumsOf<false>(f.typed, DT_.get(), DX_.get(), DR_.get(), nullptr, f, s);
  if (!formed) return false;
  gPassesOfTTogether.fetch_add(1, std::memory_order_relaxed);
  double* v = value_;
  double* k = overPairsOfT_;
  v[kJTE] = f.variesE ? MantelFromSums(s.t, f.squaresE, s.te) : 0;
  v[kJTY] = f.variesY ? MantelFromSums(s.t, f.squaresY, s.ty) : 0;
  v[kJTZ] = f.variesZ ? MantelFromSums(s.t, f.squaresZ, s.tz) : 0;
  v[kJXT] = MantelFromSums(s.x, s.t, s.tx);
  v[kJTR] = MantelFromSums(s.t, s.r, s.tr);
  k[kJXE] = f.variesE ? MantelFromSums(s.x, f.squaresE, s.xe) : 0;
  k[kJXY] = f.variesY ? MantelFromSums(s.x, f.squaresY, s.xy) : 0;
  k[kJXZ] = f.variesZ ? MantelFromSums(s.x, f.squaresZ, s.xz) : 0;
  k[kJRE] = f.variesE ? MantelFromSums(s.r, f.squaresE, s.re) : 0;
  k[kJXR] = MantelFromSums(s.x, s.r, s.xr);
  if (phyl_) {
    v[kJPT] = MantelFromSums(s.p, s.t, s.tp);
    k[kJPE] = f.variesE ? MantelFromSums(s.p, f.squaresE, s.pe) : 0;
    k[kJPX] = MantelFromSums(s.p, s.x, s.xp);
  }
  return true;
}

// The statistics on T the first pass left to PairsOfTPass, each formed as
// that pass forms it, where PairsOfTPass could not form them.
void JointTest::FirstPassOnT() {
  double* v = value_;
  v[kJTE] = Mantel(*prep_.fixDE, in_.DE, DT_.get(), true);
  v[kJTY] = Mantel(*prep_.fixDY, in_.DY, DT_.get(), true);
  v[kJTZ] = Mantel(*prep_.fixDZ, in_.DZ, DT_.get(), true);
  v[kJTR] = MatrixCorr(nComm_, DT_.get(), DR_.get());
  v[kJXT] = MatrixCorr(nComm_, DX_.get(), DT_.get());
  if (phyl_) v[kJPT] = Mantel(DP_.get(), DT_.get(), true);
}

// The statistics on DT when some pairs of communities share no trait of T:
// each is taken over the pairs DT defines, the partials on T too (their
// correlations without T from DX, DP and DR without the pairs DT lacks);
// with fewer than 3 such pairs none is computable. Pairs are decided anew
// in every arrangement, as a permuted T can lose or gain cells.
void JointTest::DefinedPairsOfT() {
  if (!mantel_ || uncommonT_ == 0 || !comparable_) return;
  double* v = value_;
  if (!HasMinimumObservations(CommunityObservations(true, nComm_, uncommonT_), 0)) {
    for (int s = 0; s < kJointStatistics; ++s)
      if (JointStatisticUsesT(s)) v[s] = kNaN;
    return;
  }
  // X and R over the pairs the statistics on T read: varying only at a
  // community without T, or only between two communities without a trait
  // of T in common, they are without variance there.
  if (observing_) {
    auto defined = [DT = DT_.get()](int i, int k) { return !IsMissing(DT[i][k]); };
    constant_.XofT = constant_.X || !HasSpreadOverPairs(nComm_, nTypes_, nullptr, X_.get(), defined, paired_);
    constant_.RofT = constant_.R || !HasSpreadOverPairs(nComm_, 1, nullptr, R_.get(), defined, paired_);
  }
  const JointConstantSides sidesOfT = ConstantOnT();
  if (pairsOfT_ && !PairsOfTPass()) {
    pairsOfT_ = false;
    FirstPassOnT();
  }
  double m[kJointStatistics];
  std::memcpy(m, v, sizeof m);
  auto take = [&](int s, double r) {
    if (!std::isnan(v[s])) m[s] = r;
  };
  if (pairsOfT_) {
    for (int s : {kJXE, kJXY, kJXZ, kJRE, kJXR}) take(s, overPairsOfT_[s]);
    if (phyl_)
      for (int s : {kJPE, kJPX}) take(s, overPairsOfT_[s]);
  } else {
    // E and DE over the communities with a value of T, where some has none.
    CommunitiesWithoutT();
    const bool ofT = EcosystemOfT();
    const MatrixCorrFixedSide& fixDE = ofT ? *OfT().fixDE : *prep_.fixDE;
    double** DE = ofT ? OfT().DE.get() : in_.DE;
    // DE over the pairs the statistics on T read: varying only at a
    // community without T, or only between two communities without a trait
    // of T in common, it has no spread there (the observed pass, which
    // always comes here).
    if (observing_ && DE) {
      constant_.EofT = constant_.E || !PairsVaryBeyondRoundingWhere(
                                          nComm_, [DE](int i) { return DE[i]; },
                                          [DT = DT_.get()](int i, int k) { return !IsMissing(DT[i][k]); });
    }
    if (ofT) {
      take(kJTE, Mantel(fixDE, DE, DT_.get(), true));
      v[kJTE] = m[kJTE];
    }
    WithoutUncommonPairs(DX_.get(), DXm_);
    WithoutUncommonPairs(DR_.get(), DRm_);
    take(kJXE, Mantel(fixDE, DE, DXm_.get(), false));
    take(kJXY, Mantel(*prep_.fixDY, in_.DY, DXm_.get(), false));
    take(kJXZ, Mantel(*prep_.fixDZ, in_.DZ, DXm_.get(), false));
    take(kJRE, Mantel(fixDE, DE, DRm_.get(), false));
    take(kJXR, Mantel(DXm_.get(), DR_.get(), false));
    if (phyl_) {
      WithoutUncommonPairs(DP_.get(), DPm_);
      take(kJPE, Mantel(fixDE, DE, DPm_.get(), false));
      take(kJPX, Mantel(DPm_.get(), DX_.get(), false));
    }
  }
  // The partials on T from those alone: a partial of the first pass mixes
  // correlations over every pair with correlations over the pairs DT
  // defines, and may fall outside [-1, 1] (NaN) where this one has a value.
  // A simple correlation that could not be computed (NaN in v, so in m)
  // leaves its partials NaN.
  JointCompositionPartials(m, sidesOfT);
  if (phyl_) JointPhylogenyPartials(m, sidesOfT);
  JointRaoPartials(m, sidesOfT);
  for (int s : {kJXE_T, kJXY_T, kJXZ_T, kJXE_TR, kJTE_R, kJXT_R}) v[s] = m[s];
  if (phyl_)
    for (int s : {kJPX_T, kJPE_T, kJTE_P, kJXT_P, kJXE_TP}) v[s] = m[s];
  BlankSidesOnT();
}

// The sides as the statistics on T see them: X and R without variance
// where they do not vary over what those statistics read.
JointConstantSides JointTest::ConstantOnT() const {
  JointConstantSides c = constant_;
  c.X = c.X || c.XofT;
  c.R = c.R || c.RofT;
  return c;
}

// In the observed pass, the statistics on T whose tested side is X, R or E
// without variance over what they read are not computable.
void JointTest::BlankSidesOnT() {
  Blank({kJXT, kJXE_T, kJXY_T, kJXZ_T, kJXE_TR, kJXT_R, kJPX_T, kJXT_P, kJXE_TP}, constant_.XofT);
  Blank({kJTR}, constant_.RofT);
  Blank({kJTE, kJXE_T, kJXE_TR, kJTE_R, kJTE_P, kJXE_TP, kJPE_T}, constant_.EofT);
}

// The statistics on T with RV or Procrustes when some community of this
// arrangement has no value of T (no selected trait with a value among its
// OTUs): each is taken over the other communities, which every side is
// then centred over; with fewer than 3 of them none is computable.
void JointTest::DefinedCommunitiesOfT() {
  typedCount_ = nComm_;
  if (mantel_ || !prep_.traitsMissing || !comparable_ || nTraits_ < 1) return;
  CommunitiesWithoutT();
  typedComm_.clear();
  for (int i = 0, w = 0; i < nComm_; ++i) {
    if (w < static_cast<int>(withoutT_.size()) && withoutT_[static_cast<std::size_t>(w)] == i) ++w;
    else typedComm_.push_back(i);
  }
  const int m = static_cast<int>(typedComm_.size());
  typedCount_ = m;
  if (m == nComm_) return;
  double* v = value_;
  if (!HasMinimumObservations(m, 0)) {
    for (int s = 0; s < kJointStatistics; ++s)
      if (JointStatisticUsesT(s)) v[s] = kNaN;
    return;
  }
  TypedFrame(m);
  frame_ = &typed_;
  formed_.Again();  // every other statistic of the arrangement is formed
  Frame& f = typed_;
  if (observing_) {
    constant_.XofT = constant_.X || !HasSpread(m, nTypes_, nullptr, f.X);
    constant_.RofT = constant_.R || !HasSpread(m, 1, nullptr, f.R);
  }
  formed_.movT.Set(measure_, m, nTraits_, f.T);
  formed_.cfT.Fix(measure_, formed_.movT);
  formed_.movX.Set(measure_, m, nTypes_, f.X);
  v[kJTE] = AgainstE(kJTE, formed_.movT);
  v[kJTY] = AgainstYZ(kSideY, kSideT);
  v[kJTZ] = AgainstYZ(kSideZ, kSideT);
  v[kJXT] = formed_.cfT.Coeff(formed_.movX);
  v[kJTR] = formed_.cfT.Coeff(1, f.R);
  v[kJXE_T] = Pmc(kJXE_T, kSideX, kSideE, kByT);
  v[kJXY_T] = Pmc(kJXY_T, kSideX, kSideY, kByT);
  v[kJXZ_T] = Pmc(kJXZ_T, kSideX, kSideZ, kByT);
  v[kJXE_TR] = Pmc(kJXE_TR, kSideX, kSideE, kByTR);
  if (phyl_) {
    formed_.movP.Set(measure_, m, nTaxa_, f.P);
    v[kJPT] = formed_.cfT.Coeff(formed_.movP);
    v[kJPX_T] = Pmc(kJPX_T, kSideP, kSideX, kByT);
    v[kJPE_T] = Pmc(kJPE_T, kSideP, kSideE, kByT);
    v[kJTE_P] = Pmc(kJTE_P, kSideT, kSideE, kByP);
    v[kJXE_TP] = Pmc(kJXE_TP, kSideX, kSideE, kByTP);
  }
  frame_ = &all_;
  // Those the first pass found not computable by a side without variance
  // (or, for R, without a valid Rao entropy) stay so; the others are the
  // values over these communities, whatever the first pass gave.
  Blank({kJTE, kJTY, kJTZ, kJXT, kJTR}, constant_.T);
  Blank({kJXT, kJXE_T, kJXY_T, kJXZ_T, kJXE_TR}, constant_.X);
  Blank({kJTR}, constant_.R);
  Blank({kJTR, kJXE_TR}, !raoValid_);
  BlankSidesOnT();
  if (!phyl_) return;
  Blank({kJPT, kJPX_T, kJPE_T}, constant_.P);
  Blank({kJPT, kJTE_P}, constant_.T);
  Blank({kJPX_T, kJXE_TP}, constant_.X);
  BlankSidesOnT();
}

// typed_ over the m communities with a value of T of this arrangement
// (typedComm_): their rows of T, X, R and P copied, and where those
// communities change the fixed sides over them (E, Y and Z of the record's
// sides of T: their configurations and, for RV, Gram matrices).
void JointTest::TypedFrame(int m) {
  Frame& f = typed_;
  f.n = m;
  auto rows = [&](double** from, int cols, OwnedMatrix<double>& to) {
    if (to.rows() != nComm_) to = OwnedMatrix<double>(nComm_, std::max(cols, 0));
    for (int r = 0; r < m; ++r)
      for (int j = 0; j < cols; ++j) to[r][j] = from[typedComm_[static_cast<std::size_t>(r)]][j];
    return to.get();
  };
  f.T = rows(CoefficientTraits(), nTraits_, Tk_);
  f.Treal = prep_.Bc ? rows(T_.get(), nTraits_, TkReal_) : f.T;
  f.X = rows(X_.get(), nTypes_, Xk_);
  f.R = rows(R_.get(), 1, Rk_);
  f.P = phyl_ ? rows(P_.get(), nTaxa_, Pk_) : nullptr;
  if (typedFrameFixed_ && typedFrameKey_ == withoutT_) return;
  const SidesOfT& sides = OfT();
  f.E = sides.Ek.get();
  f.Y = sides.Yk.get();
  f.Z = sides.Zk.get();
  f.cfE.Fix(measure_, m, nEnv_, f.E);
  f.yzFixed = measure_ == ConfigurationFixedSide::kProcrustes;
  if (f.yzFixed) {  // the record's (RV: at their first use, AgainstYZ)
    f.cfY.FixAs(sides.cfY);
    f.cfZ.FixAs(sides.cfZ);
  }
  if (measure_ == ConfigurationFixedSide::kRV) {
    f.gramY.FixAs(sides.gramY);
    f.gramZ.FixAs(sides.gramZ);
  }
  for (bool& ready : f.squaresReady) ready = false;
  for (bool& ready : f.fewestReady) ready = false;
  typedFrameKey_ = withoutT_;
  typedFrameFixed_ = true;
}

// Whether a pass under RV or Procrustes forms its statistics on T over the
// communities with T alone (DefinedCommunitiesOfT, some community having
// none): the first pass then leaves them (but the observed pass that writes
// its values between the blocks, as they stand there).
bool JointTest::OverCommunitiesOfT() {
  if ((observing_ && trace_) || mantel_ || !prep_.traitsMissing || !comparable_ || nTraits_ < 1) return false;
  CommunitiesWithoutT();
  return !withoutT_.empty();
}

// Every statistic between communities over fewer observations than it
// needs (MinimumObservations: 3 plus the variables it partials out) is not
// computable: pairs of communities under Mantel, communities under RV and
// Procrustes, those with a value of T for the statistics on T. ro(BF)
// compares OTUs. Decided anew in every arrangement, as are the pairs of T.
void JointTest::TooFewObservations() {
  const int all = CommunityObservations(mantel_, nComm_);
  const int ofT = mantel_ ? CommunityObservations(true, nComm_, uncommonT_) : typedCount_;
  if (HasMinimumObservations(ofT, 2) && HasMinimumObservations(all, 2)) return;
  for (int s = 0; s < kJointStatistics; ++s)
    if (s != kJBF && !HasMinimumObservations(JointStatisticUsesT(s) ? ofT : all, JointStatisticPartialled(s)))
      value_[s] = kNaN;
}

// `to` = the upper triangle of `from` with -999 where DT has no distance.
void JointTest::WithoutUncommonPairs(double** from, OwnedMatrix<double>& to) const {
  if (to.rows() != nComm_) to = OwnedMatrix<double>(nComm_, nComm_);
  CopyDefinedPairs(nComm_, DT_.get(), from, to.get());
}

// In the observed pass, the statistics whose tested side has no variance are
// not computable.
void JointTest::Blank(std::initializer_list<int> statistics, bool constantSide) {
  if (!observing_ || !constantSide) return;
  for (int s : statistics) value_[s] = kNaN;
}

// The fixed sides without spread beyond rounding, decided once by the
// observed pass: E, Y or Z whose columns do not vary (HasSpread) and, under
// Mantel, DE, DY or DZ whose pairs do not (their fixed sides'
// FixedHasVariance: the corners of a regular simplex, equal in exact
// arithmetic, differ in their last bits). A matrix not given is judged by
// its resemblance alone.
void JointTest::FixedSidesWithoutSpread() {
  if (!comparable_) return;
  auto without = [this](int cols, double** data, const std::optional<MatrixCorrFixedSide>& pairs) {
    if (data && !HasSpread(nComm_, cols, nullptr, data)) return true;
    return mantel_ && pairs && !pairs->FixedHasVariance();
  };
  constant_.E = without(nEnv_, in_.E, prep_.fixDE);
  constant_.Y = without(nOTU_, in_.Y, prep_.fixDY);
  constant_.Z = without(nOTU_, in_.Z, prep_.fixDZ);
}

// In the observed pass, every statistic on a fixed side without spread (E,
// Y or Z) is not computable: those formed so far, the partials too.
void JointTest::BlankFixedSides() {
  Blank({kJXE, kJTE, kJXE_T, kJRE, kJXE_TR, kJFE, kJPE, kJTE_P, kJXE_P, kJXE_TP, kJPE_T, kJPE_X, kJXE_R, kJTE_R},
        constant_.E);
  Blank({kJTY, kJXY, kJXY_T}, constant_.Y);
  Blank({kJTZ, kJXZ, kJXZ_T}, constant_.Z);
}

// ---------------------------------------------------------------------------
// Arrangements and counting

void JointTest::Permute(int rows, int cols, double** from, double** to) {
  for (int k = 0; k < rows; ++k) {
    const double* a = from[cur_[k] - 1];
    for (int j = 0; j < cols; ++j) to[k][j] = a[j];
  }
}

void JointTest::PermuteSimilarities() {
  for (int i = 0; i < nOTU_; ++i) {
    const float* sb = in_.Sb[cur_[i] - 1];
    const double* sf = phyl_ ? in_.Sf[cur_[i] - 1] : nullptr;
    for (int j = 0; j < nOTU_; ++j) {
      const int b = cur_[j] - 1;
      Srnd_[i][j] = sb[b];
      if (sf) SfRnd_[i][j] = sf[b];
    }
  }
}

JointTraceView JointTest::View() {
  JointTraceView v;
  v.in = &in_;
  v.T = T_.get();
  v.X = X_.get();
  v.P = P_.get();
  if (mantel_) {
    v.DT = DT_.get();
    v.DX = DX_.get();
    v.DP = DP_.get();
    v.DR = DR_.get();
    v.DRf = DRf_.get();
  }
  v.R = nComm_ > 0 ? R_[0] : nullptr;
  v.Rf = nComm_ > 0 ? Rf_[0] : nullptr;
  v.Brnd = Brnd_.get();
  v.Urnd = Urnd_.get();
  v.Qrnd = Qrnd_.get();
  v.Srnd = Srnd_.get();
  v.SfRnd = SfRnd_.get();
  v.list = cur_;
  v.value = value_;
  return v;
}

void JointTest::Arrangement(const int* list) {
  cur_ = list;
  TraitBlock();
  CompositionBlock();
  SimilarityBlock();
  DefinedPairsOfT();
  DefinedCommunitiesOfT();
  TooFewObservations();
}

JointConstantSides JointTest::Observe() {
  std::FILE* trace = trace_ ? in_.rndDataFile : nullptr;
  observing_ = true;
  FixedSidesWithoutSpread();
  TraitBlock();
  CompositionBlock();
  if (trace) WriteJointObservedComposition(trace, View());
  SimilarityBlock();
  DefinedPairsOfT();
  DefinedCommunitiesOfT();
  TooFewObservations();
  in_.observations = CommunityObservations(mantel_, nComm_);
  in_.observationsOfT = mantel_ ? CommunityObservations(true, nComm_, uncommonT_) : typedCount_;
  if (trace) WriteJointObservedRao(trace, View());
  BlankFixedSides();

  for (int s = 0; s < kJointStatistics; ++s) {
    if (!comparable_ || !std::isfinite(value_[s])) value_[s] = kNaN;
    if (!phyl_ && s >= kJBF && s <= kJPE_X) value_[s] = kNaN;
    if (!prep_.traitsFormed && JointStatisticUsesT(s)) value_[s] = kNaN;
  }
  in_.shortOfE.clear();
  for (int s = 0; s < kJointCounted; ++s) {
    const bool noRoom = fitWhatever_[s] && std::isnan(value_[s]);
    if (s < kTraitStatistics) in_.noRoom[s] = noRoom;
    else in_.noRoomPhyl[s - kTraitStatistics] = noRoom;
    if (!noRoom) continue;
    for (const ShortVariableOfE& v : shortOfE_)
      if (v.statistic == s) in_.shortOfE.push_back(v);
  }
  observing_ = false;
  return constant_;
}

// Whether an arrangement can leave some community without a value of a
// selected trait (`cell`: as many OTUs lack it as the smallest community
// holds, or one with a list that repeats OTUs) or without any (`all`).
void JointTest::UntypedCommunities(bool& cell, bool& all) const {
  cell = all = false;
  if (!prep_.traitsMissing || !prep_.traitsVary || nComm_ < 1) return;
  int smallest = nOTU_;
  for (int i = 0; i < nComm_; ++i) smallest = std::min(smallest, prep_.start[i + 1] - prep_.start[i]);
  const int enough = prep_.listIsPermutation ? smallest : std::min(smallest, 1);
  int lackingAll = 0;
  std::vector<int> lacking(static_cast<std::size_t>(std::max(nTraits_, 0)), 0);
  for (int k = 0; k < nOTU_; ++k) {
    bool none = true;
    for (int j = 0; j < nTraits_; ++j) {
      if (in_.traitSelection[j] != 1) continue;
      const bool missing = IsMissing(prep_.B[k][j]);
      lacking[static_cast<std::size_t>(j)] += missing;
      none = none && missing;
    }
    lackingAll += none;
  }
  for (int j = 0; j < nTraits_; ++j) cell = cell || (in_.traitSelection[j] == 1 && lacking[j] >= enough);
  all = lackingAll >= enough || (smallest == 0 && in_.emptyCommunitiesWithoutT);
  cell = cell || all;
}

std::uint64_t JointTest::Bytes() const {
  using U = std::uint64_t;
  const U c = static_cast<U>(nComm_), n = static_cast<U>(nOTU_), t = static_cast<U>(nTraits_);
  const U g = static_cast<U>(nTypes_), x = static_cast<U>(nTaxa_), e = static_cast<U>(nEnv_);
  const U phyl = phyl_ ? 1 : 0, sets = kControlSets;
  // T, X, P, R, Rf and the rows of PresentMeans; RV and Procrustes: the
  // centred T.
  U doubles = c * (t + g + x + 2) + t + (prep_.Bc ? c * t : 0);
  bool cell = false, all = false;
  UntypedCommunities(cell, all);
  // Where a community can lack T: the list of those without it, twice; and
  // where an arrangement can change those communities (permutations across
  // the patterns of missing traits; within them the record holds what
  // follows), with the data's variables E and DE over the others, the block
  // of their DE and E transposed the rule forms them in and its lists, and
  // under Mantel the deviations of DE, DY and DZ over the pairs among them.
  if (all) doubles += c;
  if (all && in_.permuteAcrossPatterns) {
    const bool block = mantel_ || !(EcosystemTakenAsIs(in_.envRule) || StandardisesEcosystem(in_.envRule));
    if (in_.envData) doubles += c * e * 2 + 2 * c + (block ? c * c : 0) + (mantel_ ? c * c : 0);
    if (mantel_) doubles += 3 * c * (c - 1) / 2;
  }
  if (mantel_) {
    // DT, DX, DR (DP, DRf), the dispatcher's work rows, the transposed rows
    // of RowDistances, and the copies without the pairs T lacks.
    doubles += c * c * (3 + 2 * phyl + (prep_.traitsMissing && !PairsOfTInEveryArrangement() ? 2 + phyl : 0)) +
               c * std::max({t, g, x}) +
               (c + 8) * (t + g + x);
  } else {
    const bool rv = measure_ == ConfigurationFixedSide::kRV;
    // A side of r rows and p columns fixed and compared with configurations
    // of up to q columns.
    const auto fixedRows = [this](U r, U p, U q) { return ConfigurationFixedSide::Doubles(measure_, r, p, q); };
    const auto fixed = [&](U p, U q) { return fixedRows(c, p, q); };
    // A side fixed and compared with prepared (Moving) configurations, and
    // with R: under RV only the side, its transposed copy and the products.
    const auto fixedMoving = [&](U p, U q) {
      return rv ? c * p + (c < p ? p * c : 0) + p * q + std::min(c, p) * std::min(c, p) + 2 * c : fixed(p, q);
    };
    const U m = std::max({t, g, x, U{1}});  // the widest of T, X, P, R
    const U k = t + x + 1;                  // the widest set of controls (T and P, or T and R)
    // Y and Z against T, X, P and their residuals: under RV through their
    // Gram matrices where the controls have a basis (not where T can lack
    // cells, Y or Z holds -999 or the communities are too few for the
    // controls' axes), else through their fixed sides and two residual sides.
    bool yzMissing = false;
    for (double** yz : {prep_.Y, prep_.Z})
      for (int i = 0; i < nComm_ && !yzMissing; ++i)
        for (int j = 0; j < nOTU_ && !yzMissing; ++j) yzMissing = IsMissing(yz[i][j]) || !std::isfinite(yz[i][j]);
    const bool sidesYZ = !rv || cell || c <= k + 2 || yzMissing;
    // E fixed against T, X, P and R; Y and Z (fixed alone: centred, their
    // Gram matrix and transposed); T against X, P and R, X against P and R;
    // the moving T, X and P (centred, their Gram matrices and transposed for
    // RV); the coefficient of two residual sides (T, X or P against E, X, or
    // Y and Z).
    const U alone = c * n + std::min(c, n) * std::min(c, n) + (c < n ? n * c : 0);
    U frame = fixedMoving(e, m) + 2 * (sidesYZ ? fixed(n, m) : alone) + fixedMoving(t, std::max({g, x, U{1}})) +
              2 * c * (t + g + x) + 3 * c * c + fixed(m, std::max({e, phyl * g, sidesYZ ? n : 0}));
    // The partial controls of each set: pooled, scores, basis, the PCA's
    // copies, eigenvectors and LAPACK work, the projections on each column,
    // and the whole span's bound (a block of 8 residual columns and their
    // products with the controls' columns).
    frame += sets * (6 * c * k + 4 * k * k + k * n + 8 * (c + k));
    // The residuals of T, X, P and E under each set the statistics take
    // (none, T, T and R; with a phylogeny X, P, T and P too) and of Y and Z
    // on T; with T lacking cells the regression's work storage (fitted,
    // centred and grouped responses of Y or Z).
    frame += (phyl ? 6 : 3) * c * (t + g + x + e) + (sidesYZ ? 2 * c * n : 0) + (cell ? 3 * c * n : 0);
    // RV: Y and Z against residuals through their Gram matrices (Y and Z
    // transposed, their Gram, residual Gram and products with the basis) and
    // the residual sides (centred, transposed, Gram and work) of T, and of X
    // (and P) without controls and on T.
    if (rv) frame += 2 * (n * c + 3 * c * c + 2 * k * c) + (2 + phyl) * (2 * c * m + 2 * c * c) + 2 * c * t + 2 * c * c;
    doubles += frame;
    // A community without any value of T: the fixed sides over the others
    // (the statistics on T; what an arrangement forms over them takes the
    // place of what it formed over every community): E; under RV Y and Z
    // fixed alone where their Gram matrices do not serve (no more
    // communities than OTUs, or a cell without a value) and the residual
    // Gram matrices and products with the basis the shared Gram matrices
    // are read with. With them copies of those communities' rows of T (as
    // the coefficients take it and its real means), X, P and R, and where
    // an arrangement can change those communities their rows of E, Y and Z
    // (within the patterns of missing traits the record holds them).
    if (all) {
      doubles += fixedMoving(e, m) + c * (2 * t + g + x + 1) + (in_.permuteAcrossPatterns ? c * (e + 2 * n) : 0);
      if (rv) doubles += 2 * (c * c + 2 * k * c) + (n <= c || yzMissing ? 2 * fixed(n, m) : 0);
    }
    // The arrangement's Bn against the fixed phylogenetic variables.
    if (phyl_) doubles += fixedRows(n, t, static_cast<U>(nPhylVar_));
  }
  if (trace_ || !prep_.listIsPermutation) doubles += n * n * (1 + phyl);
  if (trace_) doubles += n * (t + g + x);
  if (!prep_.listIsPermutation && phyl_ && !mantel_) doubles += n * static_cast<U>(nPhylVar_) / 2;
  return 8 * doubles;
}

// ---------------------------------------------------------------------------
// The run: the prepared record, the observed pass, the lists drawn from the
// one generator, the random passes on the workers, counting and the
// probabilities.

class JointRun {
 public:
  explicit JointRun(Input& in);
  void Run(WorkerPool& pool);

 private:
  class Permutations;
  void Draw(std::int64_t index);
  void Count(int statistic);
  void Finish();

  Input& in_;
  JointPrepared prep_;
  JointTest primary_;  // the observed pass, then worker 0's random ones
  OwnedVector<int> list_;  // the drawn list: Draw rearranges it in place
  std::unique_ptr<NestedPermutationPlan> plan_;  // the user's groups, or those of the same missing traits
  std::unique_ptr<GroupedOccurrences> occurrences_;  // the occurrence-weighted list within those groups
  // Lists no more than the iterations: every distinct one is taken once
  // instead of drawn (enumerated_ of them), plain ones the identity first,
  // occurrence-weighted ones (pooled_) each counting the draws of
  // occurrences that give it (weight_) out of all the draws.
  std::unique_ptr<GroupArrangements> enumeration_;
  std::unique_ptr<PooledDraws> pooled_;
  std::int64_t enumerated_ = 0;
  double weight_ = 1;
  bool permuting_ = false;  // iterations give a null distribution
  double value_[kJointStatistics];  // the arrangement being counted
  double observed_[kJointStatistics];
  double counter_[kJointCounted];
};

JointRun::JointRun(Input& in) : in_(in), prep_(in), primary_(in, prep_, true) {
  for (double& v : value_) v = kNaN;
  for (double& v : observed_) v = kNaN;
  for (double& v : counter_) v = kNaN;
  const int nOTU = in.nOTU, listLength = prep_.listLength;
  // The OTUs move within the groups of the same missing traits (nested in
  // the user's groups; the occurrence-weighted list takes no user's groups).
  // With one pattern the lists are drawn as without them.
  const bool nested = in.restrictPermutation == 1 && !in.weightedNullModel;
  const MissingPatternGroups groups = JointTestGroups(in);
  if (in.weightedNullModel) {
    list_ = OwnedVector<int>(std::max(listLength, nOTU));
    OccurrenceList(in.nComm, nOTU, in.W, list_.get());
    if (groups.Restricting())
      occurrences_ = std::make_unique<GroupedOccurrences>(in.nComm, nOTU, in.W, groups.labels.data());
  } else {
    list_ = OwnedVector<int>(nOTU);
    for (int k = 0; k < nOTU; ++k) list_[k] = k + 1;
    if (nested || groups.Restricting())
      plan_ = std::make_unique<NestedPermutationPlan>(nOTU, groups.Restricting() ? groups.labels.data() : in.nesting);
  }
  // Groups that leave every OTU in place (one list only, OTUs that are
  // identical counted once) give no P: nothing is drawn. The lists are
  // counted once, for the run and its report.
  JointTestLists lists = FindJointTestLists(in, JointTestListsCap(in));
  const bool enumerates = JointTestEnumerates(in, lists.count);
  in.listsFound.counted = true;
  in.listsFound.count = lists.count;
  in.listsFound.smallest = enumerates ? lists.SmallestP(in.weightedNullModel) : kNaN;
  permuting_ = in.nComm >= 2 && in.nIter >= 1 && (!in.weightedNullModel || listLength >= nOTU) && lists.count > 1;
  if (permuting_ && enumerates && in.weightedNullModel) {
    pooled_ = std::make_unique<PooledDraws>(std::move(lists.pooled));
    enumerated_ = static_cast<std::int64_t>(lists.count);
    pooled_->Reset(list_.get());
  } else if (permuting_ && enumerates) {
    enumeration_ = std::make_unique<GroupArrangements>(std::move(lists.plain));
    enumerated_ = static_cast<std::int64_t>(lists.count);
    enumeration_->Reset(list_.get());
  }
}

void JointRun::Draw(std::int64_t index) {
  if (pooled_) {
    if (index > 0) pooled_->Next(list_.get());
    weight_ = static_cast<double>(pooled_->Weight());
  } else if (enumeration_) {
    if (index > 0) enumeration_->Next(list_.get());
  } else if (occurrences_)
    occurrences_->Draw(list_.get());
  else if (in_.weightedNullModel)
    RndListSpecified(prep_.listLength, list_.get());
  else if (plan_)
    RndListNestedNew(*plan_, 1, list_.get());
  else if (in_.restrictPermutation == 0)
    RndListSpecified(in_.nOTU, list_.get());
}

void JointRun::Count(int statistic) {
  if (std::isnan(counter_[statistic])) return;
  const bool absFlag = JointStatisticIsPartial(statistic) || in_.twoTailed;
  const Tail tail = absFlag ? Tail::kAbsolute : Tail::kUpper;
  if (ReachesObserved(value_[statistic], observed_[statistic], tail, TieRule::kSingleUlp)) counter_[statistic] += weight_;
}

// The random passes in the order of the driver (base/parallel_permutations.hpp):
// the lists are drawn in order by the run (the one generator, as on one
// thread), each worker evaluates arrangements with its own passes, and the
// run counts them and writes the trace in order. With a trace each worker
// keeps its one arrangement of a batch until it is written.
class JointRun::Permutations final : public OrderedSteps {
 public:
  Permutations(JointRun& run, std::FILE* trace, int workers, int slots)
      : run_(run), trace_(trace), tests_(static_cast<std::size_t>(workers)) {
    const int length = static_cast<int>(run.list_.size());
    for (int s = 0; s < slots; ++s) lists_.emplace_back(length);
    values_.resize(static_cast<std::size_t>(slots) * kJointStatistics);
    weights_.assign(static_cast<std::size_t>(slots), 1.0);
  }
  // Each worker's passes, made by the workers themselves from the prepared
  // record (worker 0 takes the primary's, worker 1 those made to be measured
  // where there are).
  void MakeWorkers(WorkerPool& pool, std::unique_ptr<JointTest> second) {
    if (tests_.size() > 1) tests_[1] = std::move(second);
    pool.Run(static_cast<int>(tests_.size()), [this](int w) {
      if (w > 0 && !tests_[w]) tests_[w] = std::make_unique<JointTest>(run_.in_, run_.prep_, false);
    });
  }
  bool Draw(std::int64_t index, int slot) override {
    const int k = static_cast<int>(index) + 1;
    std::snprintf(progress_, sizeof progress_, "Permutation test: %d of %d", k,
                  run_.enumerated_ > 0 ? static_cast<int>(run_.enumerated_) : run_.in_.nIter);
    HandleEventInfoWhere2(progress_);
    run_.Draw(index);
    weights_[static_cast<std::size_t>(slot)] = run_.weight_;
    const std::size_t length = static_cast<std::size_t>(run_.list_.size());
    if (length > 0) std::memcpy(lists_[slot].get(), run_.list_.get(), length * sizeof(int));
    return true;
  }
  void Evaluate(int worker, int slot) override {
    JointTest& test = Test(worker);
    test.Arrangement(lists_[slot].get());
    std::memcpy(&values_[static_cast<std::size_t>(slot) * kJointStatistics], test.Values(),
                kJointStatistics * sizeof(double));
  }
  void Take(std::int64_t index, int slot) override {
    const int k = static_cast<int>(index) + 1;
    JointRun& p = run_;
    std::memcpy(p.value_, &values_[static_cast<std::size_t>(slot) * kJointStatistics], sizeof p.value_);
    p.weight_ = weights_[static_cast<std::size_t>(slot)];
    for (int s : {kJTE, kJTY, kJTZ}) p.Count(s);
    for (int s : {kJXE, kJXY, kJXZ, kJXE_T, kJXY_T, kJXZ_T}) p.Count(s);
    if (p.in_.phylogeny)
      for (int s : {kJPE, kJPT, kJPX, kJPX_T, kJTE_P, kJXE_P, kJXE_TP, kJPE_T, kJPE_X}) p.Count(s);
    for (int s : {kJRE, kJXE_TR}) p.Count(s);
    if (p.in_.phylogeny)
      for (int s : {kJFE, kJBF}) p.Count(s);
    if (!trace_) return;
    // The worker of this slot still holds the arrangement; the counters are
    // the run's. Each block's lines print only what that block and the
    // ones before it formed, so they come out as between the blocks.
    JointTraceView view = Test(slot).View();
    view.value = p.value_;
    view.counter = p.counter_;
    WriteJointTraitBlock(trace_, view, k);
    WriteJointCompositionBlock(trace_, view, k);
    WriteJointSimilarityBlock(trace_, view, k);
  }

 private:
  JointTest& Test(int worker) { return worker == 0 ? run_.primary_ : *tests_[worker]; }

  JointRun& run_;
  std::FILE* trace_;
  std::vector<std::unique_ptr<JointTest>> tests_;  // worker 0's are the primary's
  std::vector<OwnedVector<int>> lists_;            // one per slot
  std::vector<double> values_;                     // kJointStatistics per slot
  std::vector<double> weights_;                    // the draws giving each slot's list (1 unless pooled)
  char progress_[64] = {};
};

// Arrangements per worker in one batch of the driver, without a trace: a
// batch then lasts long beside the start of the workers.
constexpr int kSlotsPerWorker = 32;

void JointRun::Run(WorkerPool& pool) {
  prep_.constant = primary_.Observe();
  // Within the patterns of missing traits every arrangement leaves the same
  // communities without T as the observed one: their fixed sides are shared.
  if (!in_.permuteAcrossPatterns) prep_.sidesOfT = primary_.SidesOfTToShare();
  std::memcpy(observed_, primary_.Values(), sizeof observed_);
  // Drawn lists: the observed arrangement counts as the first iteration.
  // Enumerated ones: the identity is among them and counts as any other.
  const double first = enumerated_ > 0 ? 0.0 : 1.0;
  for (int s = 0; s < kJointCounted; ++s) counter_[s] = std::isnan(observed_[s]) ? kNaN : first;
  std::FILE* trace = in_.saveIntermediate && in_.rndDataFile ? in_.rndDataFile : nullptr;
  if (permuting_) {
    const std::int64_t count = enumerated_ > 0 ? enumerated_ : in_.nIter - 1;
    // The prepared record and worker 0's storage exist already. Where the
    // estimate leaves room for a second worker, worker 1's passes are made
    // and run once on the list as it stands to be measured (their storage
    // grows at the first pass), and kept as worker 1.
    WorkerStorage storage;
    storage.wanted = WorkersFor(count, pool.workers());
    storage.estimate = primary_.Bytes();
    storage.shared = prep_.Bytes();
    storage.held = prep_.Bytes() + primary_.Bytes();
    std::unique_ptr<JointTest> second;
    const int workers = WorkersMeasuringTheSecond(
        storage, pool,
        [this] {
          auto test = std::make_unique<JointTest>(in_, prep_, false);
          test->Arrangement(list_.get());
          return test;
        },
        second);
    const int slots = trace ? workers : workers * kSlotsPerWorker;
    Permutations steps(*this, trace, workers, slots);
    steps.MakeWorkers(pool, std::move(second));
    RunOrdered({count, workers, slots, trace != nullptr}, steps, pool);
  }
  Finish();
}

void JointRun::Finish() {
  auto probability = [this](int s) {
    // Occurrence-weighted lists: the draws reaching the observed value out
    // of all (whole numbers, summed in the order of the lists whatever the
    // workers, exact while below 2^53).
    const double of = pooled_                      ? static_cast<double>(pooled_->Draws())
                      : enumerated_ > 0 ? static_cast<double>(enumerated_)
                                        : in_.nIter;
    return permuting_ && !std::isnan(counter_[s]) ? counter_[s] / of : kNaN;
  };
  for (int s = 0; s < kTraitStatistics; ++s) {
    in_.ro[s] = observed_[s];
    in_.prob[s] = probability(s);
  }
  for (int s = 0; s < kPhylStatistics; ++s) {
    in_.roPhyl[s] = observed_[kTraitStatistics + s];
    in_.probPhyl[s] = probability(kTraitStatistics + s);
  }
}

}  // namespace

std::uint64_t joint_detail::PassesOfTTogether() { return gPassesOfTTogether.load(std::memory_order_relaxed); }

bool JointStatisticIsPartial(int s) { return JointStatisticPartialled(s) > 0; }

int JointStatisticPartialled(int s) {
  switch (s) {
    case kJXE_T: case kJXY_T: case kJXZ_T: case kJPX_T: case kJTE_P: case kJXE_P:
    case kJPE_T: case kJPE_X: case kJXT_P: case kJXE_R: case kJTE_R: case kJXT_R:
      return 1;
    case kJXE_TP: case kJXE_TR:
      return 2;
    default:
      return 0;
  }
}

int TranslateReseOpt_VELDRA_TARVIX(int reseOpt) {
  return DispatcherCode(static_cast<CommunityResemblanceOption>(reseOpt));
}

void JointCompositionPartials(double* v) { JointCompositionPartials(v, JointConstantSides{}); }
void JointPhylogenyPartials(double* v) { JointPhylogenyPartials(v, JointConstantSides{}); }
void JointRaoPartials(double* v) { JointRaoPartials(v, JointConstantSides{}); }

void JointCompositionPartials(double* v, const JointConstantSides& c) {
  v[kJXY_T] = ControlledPartial(v[kJXY], v[kJXT], v[kJTY], !c.T);
  v[kJXZ_T] = ControlledPartial(v[kJXZ], v[kJXT], v[kJTZ], !c.T);
  v[kJXE_T] = ControlledPartial(v[kJXE], v[kJXT], v[kJTE], !c.T);
}

void JointPhylogenyPartials(double* v, const JointConstantSides& c) {
  v[kJPX_T] = ControlledPartial(v[kJPX], v[kJXT], v[kJPT], !c.T);
  v[kJPE_X] = ControlledPartial(v[kJPE], v[kJPX], v[kJXE], !c.X);
  v[kJPE_T] = ControlledPartial(v[kJPE], v[kJPT], v[kJTE], !c.T);
  v[kJXE_P] = ControlledPartial(v[kJXE], v[kJPX], v[kJPE], !c.P);
  v[kJTE_P] = ControlledPartial(v[kJTE], v[kJPT], v[kJPE], !c.P);
  v[kJXT_P] = ControlledPartial(v[kJXT], v[kJPX], v[kJPT], !c.P);
  v[kJXE_TP] = SecondOrderPartial(v[kJXE], v[kJXT], v[kJTE], v[kJPX], v[kJPE], v[kJPT], !c.T, !c.P);
}

void JointRaoPartials(double* v, const JointConstantSides& c) {
  v[kJXE_R] = ControlledPartial(v[kJXE], v[kJXR], v[kJRE], !c.R);
  v[kJTE_R] = ControlledPartial(v[kJTE], v[kJTR], v[kJRE], !c.R);
  v[kJXT_R] = ControlledPartial(v[kJXT], v[kJXR], v[kJTR], !c.R);
  v[kJXE_TR] = SecondOrderPartial(v[kJXE], v[kJXT], v[kJTE], v[kJXR], v[kJRE], v[kJTR], !c.T, !c.R);
}

bool PermTest_FunctionalPhyl_Correl(PermTest_FunctionalPhyl_Correl_Input* in) {
  return PermTest_FunctionalPhyl_Correl(in, WorkerPool::Shared());
}

bool PermTest_FunctionalPhyl_Correl(PermTest_FunctionalPhyl_Correl_Input* in, WorkerPool& pool) {
  HandleEventInfoWhere("PermTest_FunctionalPhyl_Correl");
  if (!in) return false;
  in->listsFound = JointListsFound{};
  if (!Acceptable(*in)) {
    Refuse(*in);
    return false;
  }
  JointRun run(*in);
  run.Run(pool);
  return true;
}
