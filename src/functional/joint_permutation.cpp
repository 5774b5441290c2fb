// The joint permutation test. The observed pass and every iteration run the
// same three blocks (traits, composition, similarities); what a permutation
// does not change is prepared once:
// - the unit-summed W for T (the observed T by the shared routine
//   CommunityWeightedMeans), and each community's present OTUs (abundance
//   neither 0 nor -999), over which the permuted T, X and P are summed (the
//   same terms in the same order as the matrix products, which add nothing
//   for the others);
// - the fixed sides of the correlations: DE, DY, DZ and Sb (Mantel), E, Y, Z
//   and the normalised B (Procrustes, RV); the moving sides are re-fixed per
//   iteration in storage kept by their objects;
// - the Rao dissimilarities (Sb by the single-precision rule for the observed
//   pass and the double rule for the permutations, Sf by the double rule);
//   a permuted similarity matrix S[pi, pi] gives Q(S, p o pi^-1), so each
//   iteration permutes the abundances instead of the matrix, and Srnd and
//   Sf_rnd are built only for the intermediate results (or when the
//   occurrence-weighted list repeats OTUs);
// - every work array: an iteration allocates nothing itself (the partial
//   matrix correlation's regression keeps work storage per call).
#include "functional/joint_permutation.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <span>

#include "base/arrays.hpp"
#include "base/missing.hpp"
#include "base/progress.hpp"
#include "base/rounding.hpp"
#include "functional/community_traits.hpp"
#include "functional/permutation_test_report.hpp"
#include "functional/single_statistic_test.hpp"
#include "numeric/matrix_algebra.hpp"
#include "numeric/random.hpp"
#include "resemblance/centring.hpp"
#include "resemblance/dispatcher.hpp"
#include "resemblance/distances.hpp"
#include "resemblance/matrix_comparison.hpp"
#include "resemblance/partial_correlation.hpp"
#include "resemblance/partial_matrix_correlation.hpp"
#include "resemblance/rao.hpp"
#include "resemblance/rv_procrustes.hpp"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
using Input = PermTest_FunctionalPhyl_Correl_Input;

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
void PresentProduct(int nComm, int cols, double** W, const int* start, const int* present, M** m,
                    const int* list, const int* mask, double** out) {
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

class JointTest {
 public:
  explicit JointTest(Input& in);
  void Run();

 private:
  // Blocks; `observing_` tells the observed pass.
  void TraitBlock();
  void CompositionBlock();
  void SimilarityBlock();
  void TraitGroup();
  void CompositionGroups();
  void RaoGroup();
  double ObservedBF();
  double RandomBF();

  // Comparisons.
  double Mantel(MatrixCorrFixedSide& fixed, double** fixedMatrix, double** moving, bool twoCommunityRule);
  double Mantel(double** a, double** b, bool twoCommunityRule);
  double Pmc(int p, int q, double** A, double** B, std::span<const ControlMatrix> controls);

  void Draw();
  void Permute(int rows, int cols, double** from, double** to);
  void PermuteSimilarities();
  void Count(int statistic);
  void Finish();
  JointTraceView View();

  Input& in_;
  const int nComm_, nOTU_, nTraits_, nTypes_, nTaxa_, nEnv_, nPhylVar_, measure_;
  // The record's inputs, a matrix without columns standing in for a null one.
  OwnedMatrix<double> stub_;
  OwnedMatrix<float> stubF_;
  float **B_, **phylVar_;
  double **E_, **Y_, **Z_, **U_, **Q_;
  const bool mantel_, phyl_, trace_;
  const int code_;
  bool comparable_ = false;   // at least two communities
  bool observing_ = true;
  bool raoValid_ = true, rafValid_ = true;
  bool permuting_ = false;    // iterations give a null distribution
  bool listIsPermutation_ = true;

  std::unique_ptr<CommunityWeightedMeans> means_;  // the unit-summed W, made once
  double** W1_ = nullptr;
  OwnedVector<int> start_, present_;
  OwnedMatrix<double> T_, X_, P_, DT_, DX_, DP_, DR_, DRf_, R_, Rf_, work_;
  OwnedMatrix<float> Brnd_, phylVarRnd_, Bn_;
  OwnedMatrix<double> Urnd_, Qrnd_, Srnd_, SfRnd_;
  OwnedVector<double> abundance_;
  OwnedVector<int> list_;
  int listLength_ = 0;
  std::unique_ptr<NestedPermutationPlan> plan_;

  std::unique_ptr<MatrixCorrFixedSide> fixDE_, fixDY_, fixDZ_, fixSb_;
  ConfigurationFixedSide cfE_, cfY_, cfZ_, cfT_, cfX_, cfBn_;
  PartialMatrixWorkspace pmc_;
  RaoPrepared raoSb_, raoSf_;

  double value_[kJointStatistics];
  double observed_[kJointStatistics];
  double counter_[kJointCounted];
};

JointTest::JointTest(Input& in)
    : in_(in),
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
  stub_ = OwnedMatrix<double>(std::max(nComm_, nOTU_), 0);
  stubF_ = OwnedMatrix<float>(std::max(nComm_, nOTU_), 0);
  auto orStub = [this](double** m) { return m ? m : stub_.get(); };
  B_ = in.B ? in.B : stubF_.get();
  phylVar_ = in.phylVar ? in.phylVar : stubF_.get();
  E_ = orStub(in.E);
  Y_ = orStub(in.Y);
  Z_ = orStub(in.Z);
  U_ = orStub(in.U);
  Q_ = orStub(in.Q);
  for (double& v : value_) v = kNaN;
  for (double& v : observed_) v = kNaN;
  for (double& v : counter_) v = kNaN;
  comparable_ = nComm_ >= 2;

  means_ = std::make_unique<CommunityWeightedMeans>(nComm_, nOTU_, in.W ? in.W : stub_.get());
  W1_ = means_->UnitSumRows();
  start_ = OwnedVector<int>(nComm_ + 1);
  long occurrences = 0, positive = 0;
  for (int i = 0; i < nComm_; ++i)
    for (int k = 0; k < nOTU_; ++k) {
      const double w = in.W[i][k];
      if (w != 0 && !IsMissing(w)) ++occurrences;
      if (w > 0) ++positive;
    }
  present_ = OwnedVector<int>(static_cast<int>(occurrences));
  int p = 0;
  for (int i = 0; i < nComm_; ++i) {
    start_[i] = p;
    for (int k = 0; k < nOTU_; ++k) {
      const double w = in.W[i][k];
      if (w != 0 && !IsMissing(w)) present_[p++] = k;
    }
  }
  start_[nComm_] = p;

  T_ = OwnedMatrix<double>(nComm_, nTraits_);
  X_ = OwnedMatrix<double>(nComm_, nTypes_);
  P_ = OwnedMatrix<double>(nComm_, nTaxa_);
  R_ = OwnedMatrix<double>(nComm_, 1);
  Rf_ = OwnedMatrix<double>(nComm_, 1);
  abundance_ = OwnedVector<double>(nOTU_);
  if (mantel_) {
    DT_ = OwnedMatrix<double>(nComm_, nComm_);
    DX_ = OwnedMatrix<double>(nComm_, nComm_);
    DP_ = OwnedMatrix<double>(nComm_, nComm_);
    DR_ = OwnedMatrix<double>(nComm_, nComm_);
    DRf_ = OwnedMatrix<double>(nComm_, nComm_);
    work_ = OwnedMatrix<double>(nComm_, std::max(std::max(nTypes_, nTaxa_), nTraits_));
    if (comparable_) {
      fixDE_ = std::make_unique<MatrixCorrFixedSide>(nComm_, in.DE);
      fixDY_ = std::make_unique<MatrixCorrFixedSide>(nComm_, in.DY);
      fixDZ_ = std::make_unique<MatrixCorrFixedSide>(nComm_, in.DZ);
    }
    if (phyl_) fixSb_ = std::make_unique<MatrixCorrFixedSide>(nOTU_, in.Sb);
  } else {
    cfE_.Fix(measure_, nComm_, nEnv_, E_);
    cfY_.Fix(measure_, nComm_, nOTU_, Y_);
    cfZ_.Fix(measure_, nComm_, nOTU_, Z_);
    if (phyl_) {
      Bn_ = OwnedMatrix<float>(nOTU_, nTraits_);
      if (nOTU_ > 0 && nTraits_ > 0) NormalizeColsMV(nOTU_, nTraits_, B_, Bn_.get());
      cfBn_.Fix(measure_, nOTU_, nTraits_, Bn_.get());
    }
  }

  // The OTU list.
  if (in.weightedNullModel) {
    listIsPermutation_ = false;
    listLength_ = static_cast<int>(positive);
    list_ = OwnedVector<int>(std::max(listLength_, nOTU_));
    OccurrenceList(nComm_, nOTU_, in.W, list_.get());
  } else {
    listLength_ = nOTU_;
    list_ = OwnedVector<int>(nOTU_);
    for (int k = 0; k < nOTU_; ++k) list_[k] = k + 1;
    if (in.restrictPermutation == 1) plan_ = std::make_unique<NestedPermutationPlan>(nOTU_, in.nesting);
  }
  permuting_ = comparable_ && in.nIter >= 1 && (!in.weightedNullModel || listLength_ >= nOTU_);

  const bool copies = trace_ || !listIsPermutation_;
  if (trace_) {
    Brnd_ = OwnedMatrix<float>(nOTU_, nTraits_);
    Urnd_ = OwnedMatrix<double>(nOTU_, nTypes_);
    Qrnd_ = OwnedMatrix<double>(nOTU_, nTaxa_);
  }
  if (copies) {
    Srnd_ = OwnedMatrix<double>(nOTU_, nOTU_);
    if (phyl_) SfRnd_ = OwnedMatrix<double>(nOTU_, nOTU_);
  }
  if (!listIsPermutation_ && phyl_ && !mantel_) phylVarRnd_ = OwnedMatrix<float>(nOTU_, nPhylVar_);
}

// ---------------------------------------------------------------------------
// Comparisons

double JointTest::Mantel(MatrixCorrFixedSide& fixed, double** fixedMatrix, double** moving, bool twoCommunityRule) {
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

double JointTest::Pmc(int p, int q, double** A, double** B, std::span<const ControlMatrix> controls) {
  return PartialMatrixCorrelation(nComm_, p, q, A, B, measure_, in_.overfitFactor, controls, &pmc_);
}

// ---------------------------------------------------------------------------
// Blocks

void JointTest::TraitBlock() {
  if (observing_) {
    if (nComm_ > 0 && nTraits_ > 0) means_->Compute(nTraits_, B_, in_.traitSelection, T_.get());
  } else {
    PresentProduct(nComm_, nTraits_, W1_, start_.get(), present_.get(), B_, list_.get(), in_.traitSelection, T_.get());
    if (trace_)
      for (int k = 0; k < nOTU_ && nTraits_ > 0; ++k) {
        const float* from = B_[list_[k] - 1];
        for (int j = 0; j < nTraits_; ++j) Brnd_[k][j] = from[j];
      }
  }
  if (nComm_ > 0 && nTraits_ > 0) NormalizeCols(nComm_, nTraits_, T_.get(), T_.get());
  if (observing_)
    for (int i = 0; i < nComm_; ++i)
      for (int j = 0; j < nTraits_; ++j) in_.T[i][j] = T_[i][j];
  TraitGroup();
}

void JointTest::TraitGroup() {
  if (mantel_) {
    if (nComm_ > 0) ResemblanceLib(nComm_, nTraits_, T_.get(), DT_.get(), 1, 3, 0, nullptr, 0, 0, 0, false, work_.get());
    if (!comparable_) return;
    value_[kJTE] = Mantel(*fixDE_, in_.DE, DT_.get(), true);
    value_[kJTY] = Mantel(*fixDY_, in_.DY, DT_.get(), true);
    value_[kJTZ] = Mantel(*fixDZ_, in_.DZ, DT_.get(), true);
  } else {
    cfT_.Fix(measure_, nComm_, nTraits_, T_.get());
    if (!comparable_) return;
    value_[kJTE] = cfE_.Coeff(nTraits_, T_.get());
    value_[kJTY] = cfY_.Coeff(nTraits_, T_.get());
    value_[kJTZ] = cfZ_.Coeff(nTraits_, T_.get());
  }
}

void JointTest::CompositionBlock() {
  const int* list = observing_ ? nullptr : list_.get();
  PresentProduct(nComm_, nTypes_, in_.W, start_.get(), present_.get(), U_, list, nullptr, X_.get());
  if (phyl_) PresentProduct(nComm_, nTaxa_, in_.W, start_.get(), present_.get(), Q_, list, nullptr, P_.get());
  if (observing_) {
    if (in_.keepOutputs)
      for (int i = 0; i < nComm_; ++i)
        for (int j = 0; j < nTypes_; ++j) in_.X[i][j] = X_[i][j];
    if (phyl_)
      for (int i = 0; i < nComm_; ++i)
        for (int j = 0; j < nTaxa_; ++j) in_.P[i][j] = P_[i][j];
  } else if (trace_) {
    Permute(nOTU_, nTypes_, U_, Urnd_.get());
    if (phyl_) Permute(nOTU_, nTaxa_, Q_, Qrnd_.get());
  }
  CompositionGroups();
}

void JointTest::CompositionGroups() {
  double* v = value_;
  if (mantel_) {
    if (nComm_ > 0) {
      ResemblanceLib(nComm_, nTypes_, X_.get(), DX_.get(), 1, code_, 0, nullptr, 0, 0, 0, false, work_.get());
      if (phyl_) ResemblanceLib(nComm_, nTaxa_, P_.get(), DP_.get(), 1, code_, 0, nullptr, 0, 0, 0, false, work_.get());
    }
    if (!comparable_) return;
    v[kJXE] = Mantel(*fixDE_, in_.DE, DX_.get(), true);
    v[kJXT] = Mantel(DX_.get(), DT_.get(), true);
    v[kJXY] = Mantel(*fixDY_, in_.DY, DX_.get(), true);
    v[kJXZ] = Mantel(*fixDZ_, in_.DZ, DX_.get(), true);
    JointCompositionPartials(v);
    if (!phyl_) return;
    if (observing_) v[kJBF] = ObservedBF();
    v[kJPE] = Mantel(*fixDE_, in_.DE, DP_.get(), true);
    v[kJPT] = Mantel(DP_.get(), DT_.get(), true);
    v[kJPX] = Mantel(DP_.get(), DX_.get(), true);
    JointPhylogenyPartials(v);
    return;
  }
  cfX_.Fix(measure_, nComm_, nTypes_, X_.get());
  if (!comparable_) return;
  const int* sel = in_.traitSelection;
  const ControlMatrix byT[1] = {{nTraits_, sel, T_.get()}};
  v[kJXE] = cfE_.Coeff(nTypes_, X_.get());
  v[kJXT] = cfT_.Coeff(nTypes_, X_.get());
  v[kJXY] = cfY_.Coeff(nTypes_, X_.get());
  v[kJXZ] = cfZ_.Coeff(nTypes_, X_.get());
  v[kJXE_T] = Pmc(nTypes_, nEnv_, X_.get(), E_, byT);
  v[kJXY_T] = Pmc(nTypes_, nOTU_, X_.get(), Y_, byT);
  v[kJXZ_T] = Pmc(nTypes_, nOTU_, X_.get(), Z_, byT);
  if (!phyl_) return;
  if (observing_) v[kJBF] = ObservedBF();
  const ControlMatrix byX[1] = {{nTypes_, nullptr, X_.get()}};
  const ControlMatrix byP[1] = {{nTaxa_, nullptr, P_.get()}};
  const ControlMatrix byTP[2] = {{nTraits_, sel, T_.get()}, {nTaxa_, nullptr, P_.get()}};
  v[kJPE] = cfE_.Coeff(nTaxa_, P_.get());
  v[kJPT] = cfT_.Coeff(nTaxa_, P_.get());
  v[kJPX] = cfX_.Coeff(nTaxa_, P_.get());
  v[kJPX_T] = Pmc(nTaxa_, nTypes_, P_.get(), X_.get(), byT);
  v[kJPE_T] = Pmc(nTaxa_, nEnv_, P_.get(), E_, byT);
  v[kJPE_X] = Pmc(nTaxa_, nEnv_, P_.get(), E_, byX);
  v[kJTE_P] = Pmc(nTraits_, nEnv_, T_.get(), E_, byP);
  v[kJXE_P] = Pmc(nTypes_, nEnv_, X_.get(), E_, byP);
  v[kJXE_TP] = Pmc(nTypes_, nEnv_, X_.get(), E_, byTP);
}

double JointTest::ObservedBF() {
  if (mantel_) {
    bool computable = false;
    const double r = fixSb_->Corr(in_.Sf, &computable);
    if (!computable) return kNaN;
    return in_.SfIsDissimilarity ? -r : r;
  }
  return cfBn_.Coeff(nPhylVar_, phylVar_);
}

double JointTest::RandomBF() {
  if (mantel_) {
    const double r = listIsPermutation_ ? fixSb_->Corr(in_.Sf, list_.get()) : fixSb_->Corr(SfRnd_.get());
    return in_.SfIsDissimilarity ? -r : r;
  }
  if (listIsPermutation_) return cfBn_.Coeff(nPhylVar_, phylVar_, list_.get());
  for (int k = 0; k < nOTU_; ++k)
    for (int j = 0; j < nPhylVar_; ++j) phylVarRnd_[k][j] = phylVar_[list_[k] - 1][j];
  return cfBn_.Coeff(nPhylVar_, phylVarRnd_.get());
}

void JointTest::SimilarityBlock() {
  double* R = nComm_ > 0 ? R_[0] : nullptr;  // one value per community, contiguous
  double* Rf = nComm_ > 0 ? Rf_[0] : nullptr;
  if (observing_) {
    {
      RaoPrepared observedSb(nOTU_, in_.Sb, false, in_.sqrtRaoTraits);
      for (int i = 0; i < nComm_; ++i) R[i] = observedSb.Index(in_.W[i]);
      OwnedMatrix<double> sb(nOTU_, nOTU_);
      for (int a = 0; a < nOTU_; ++a)
        for (int b = 0; b < nOTU_; ++b) sb[a][b] = in_.Sb[a][b];
      raoSb_ = RaoPrepared(nOTU_, sb.get(), false, in_.sqrtRaoTraits);
    }
    if (phyl_) {
      raoSf_ = RaoPrepared(nOTU_, in_.Sf, in_.SfIsDissimilarity, in_.sqrtRaoPhyl);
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
    if (!listIsPermutation_ || trace_) PermuteSimilarities();
    for (int i = 0; i < nComm_; ++i) {
      if (listIsPermutation_) {
        const double* w = in_.W[i];
        double* q = abundance_.get();
        for (int k = 0; k < nOTU_; ++k) q[list_[k] - 1] = w[k];
        R[i] = raoSb_.Index(q);
        if (phyl_) Rf[i] = raoSf_.Index(q);
      } else {
        R[i] = RaoIndex(nOTU_, in_.W[i], Srnd_.get(), false, in_.sqrtRaoTraits);
        if (phyl_) Rf[i] = RaoIndex(nOTU_, in_.W[i], SfRnd_.get(), in_.SfIsDissimilarity, in_.sqrtRaoPhyl);
      }
    }
  }
  for (int i = 0; i < nComm_; ++i) {
    R[i] = RaoEquivalentNumber(R[i]);
    if (phyl_) Rf[i] = RaoEquivalentNumber(Rf[i]);
  }
  if (mantel_ && nComm_ > 0) {
    AbsValFunctionMV(nComm_, R, DR_.get());
    if (phyl_) AbsValFunctionMV(nComm_, Rf, DRf_.get());
  }
  RaoGroup();
  if (!observing_ && phyl_ && comparable_) value_[kJBF] = RandomBF();
}

void JointTest::RaoGroup() {
  if (!comparable_) return;
  double* v = value_;
  const bool raoOk = !observing_ || raoValid_;
  const bool rafOk = !observing_ || rafValid_;
  if (mantel_) {
    v[kJRE] = raoOk ? Mantel(*fixDE_, in_.DE, DR_.get(), false) : kNaN;
    v[kJXR] = raoOk ? Mantel(DX_.get(), DR_.get(), false) : kNaN;
    v[kJTR] = raoOk ? Mantel(DT_.get(), DR_.get(), false) : kNaN;
    if (phyl_) v[kJFE] = rafOk ? Mantel(*fixDE_, in_.DE, DRf_.get(), false) : kNaN;
    JointRaoPartials(v);
    return;
  }
  const ControlMatrix byTR[2] = {{nTraits_, in_.traitSelection, T_.get()}, {1, nullptr, R_.get()}};
  v[kJRE] = raoOk ? cfE_.Coeff(1, R_.get()) : kNaN;
  v[kJXR] = raoOk ? cfX_.Coeff(1, R_.get()) : kNaN;
  v[kJTR] = raoOk ? cfT_.Coeff(1, R_.get()) : kNaN;
  if (phyl_) v[kJFE] = rafOk ? cfE_.Coeff(1, Rf_.get()) : kNaN;
  v[kJXE_TR] = raoOk ? Pmc(nTypes_, nEnv_, X_.get(), E_, byTR) : kNaN;
}

// ---------------------------------------------------------------------------
// Arrangements and counting

void JointTest::Draw() {
  if (in_.weightedNullModel)
    RndListSpecified(listLength_, list_.get());
  else if (in_.restrictPermutation == 1)
    RndListNestedNew(*plan_, 1, list_.get());
  else if (in_.restrictPermutation == 0)
    RndListSpecified(nOTU_, list_.get());
}

void JointTest::Permute(int rows, int cols, double** from, double** to) {
  for (int k = 0; k < rows; ++k) {
    const double* a = from[list_[k] - 1];
    for (int j = 0; j < cols; ++j) to[k][j] = a[j];
  }
}

void JointTest::PermuteSimilarities() {
  for (int i = 0; i < nOTU_; ++i) {
    const float* sb = in_.Sb[list_[i] - 1];
    const double* sf = phyl_ ? in_.Sf[list_[i] - 1] : nullptr;
    for (int j = 0; j < nOTU_; ++j) {
      const int b = list_[j] - 1;
      Srnd_[i][j] = sb[b];
      if (sf) SfRnd_[i][j] = sf[b];
    }
  }
}

void JointTest::Count(int statistic) {
  if (std::isnan(counter_[statistic])) return;
  const bool absFlag = JointStatisticIsPartial(statistic) || in_.twoTailed;
  if (ReachesObserved(value_[statistic], observed_[statistic], absFlag)) counter_[statistic] += 1;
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
  v.list = list_.get();
  v.value = value_;
  v.counter = counter_;
  return v;
}

void JointTest::Run() {
  std::FILE* trace = trace_ ? in_.rndDataFile : nullptr;
  observing_ = true;
  TraitBlock();
  CompositionBlock();
  if (trace) WriteJointObservedComposition(trace, View());
  SimilarityBlock();
  if (trace) WriteJointObservedRao(trace, View());

  for (int s = 0; s < kJointStatistics; ++s) {
    if (!comparable_ || !std::isfinite(value_[s])) value_[s] = kNaN;
    if (!phyl_ && s >= kJBF && s <= kJPE_X) value_[s] = kNaN;
    observed_[s] = value_[s];
  }
  for (int s = 0; s < kJointCounted; ++s) counter_[s] = std::isnan(observed_[s]) ? kNaN : 1.0;

  observing_ = false;
  if (permuting_) {
    char progress[64];
    for (int k = 1; k < in_.nIter; ++k) {
      std::snprintf(progress, sizeof progress, "Permutation test: %d of %d", k, in_.nIter);
      HandleEventInfoWhere2(progress);
      Draw();
      TraitBlock();
      for (int s : {kJTE, kJTY, kJTZ}) Count(s);
      if (trace) WriteJointTraitBlock(trace, View(), k);
      CompositionBlock();
      for (int s : {kJXE, kJXY, kJXZ, kJXE_T, kJXY_T, kJXZ_T}) Count(s);
      if (phyl_)
        for (int s : {kJPE, kJPT, kJPX, kJPX_T, kJTE_P, kJXE_P, kJXE_TP, kJPE_T, kJPE_X}) Count(s);
      if (trace) WriteJointCompositionBlock(trace, View(), k);
      SimilarityBlock();
      for (int s : {kJRE, kJXE_TR}) Count(s);
      if (phyl_)
        for (int s : {kJFE, kJBF}) Count(s);
      if (trace) WriteJointSimilarityBlock(trace, View(), k);
    }
  }
  Finish();
}

void JointTest::Finish() {
  auto probability = [this](int s) {
    return permuting_ && !std::isnan(counter_[s]) ? counter_[s] / in_.nIter : kNaN;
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

bool JointStatisticIsPartial(int s) {
  switch (s) {
    case kJXE_T: case kJXY_T: case kJXZ_T: case kJPX_T: case kJTE_P: case kJXE_P: case kJXE_TP:
    case kJPE_T: case kJPE_X: case kJXE_TR: case kJXT_P: case kJXE_R: case kJTE_R: case kJXT_R:
      return true;
    default:
      return false;
  }
}

int TranslateReseOpt_VELDRA_TARVIX(int reseOpt) {
  switch (reseOpt) {
    case 1: case 2: case 4: case 7: case 9: return 0;
    case 3: return 1;
    case 5: return 17;
    case 6: return 3;
    case 8: return 2;
    case 10: return 18;
    default: return 1;
  }
}

double JointPartial(double rxy, double rxz, double ryz) {
  if (std::isnan(rxy) || std::isnan(rxz) || std::isnan(ryz)) return kNaN;
  return PartialCorrelation(rxy, rxz, ryz);
}

void JointCompositionPartials(double* v) {
  v[kJXY_T] = JointPartial(v[kJXY], v[kJXT], v[kJTY]);
  v[kJXZ_T] = JointPartial(v[kJXZ], v[kJXT], v[kJTZ]);
  v[kJXE_T] = JointPartial(v[kJXE], v[kJXT], v[kJTE]);
}

void JointPhylogenyPartials(double* v) {
  v[kJPX_T] = JointPartial(v[kJPX], v[kJXT], v[kJPT]);
  v[kJPE_X] = JointPartial(v[kJPE], v[kJPX], v[kJXE]);
  v[kJPE_T] = JointPartial(v[kJPE], v[kJPT], v[kJTE]);
  v[kJXE_P] = JointPartial(v[kJXE], v[kJPX], v[kJPE]);
  v[kJTE_P] = JointPartial(v[kJTE], v[kJPT], v[kJPE]);
  v[kJXT_P] = JointPartial(v[kJXT], v[kJPX], v[kJPT]);
  v[kJXE_TP] = JointPartial(v[kJXE_P], v[kJXT_P], v[kJTE_P]);
}

void JointRaoPartials(double* v) {
  v[kJXE_R] = JointPartial(v[kJXE], v[kJXR], v[kJRE]);
  v[kJTE_R] = JointPartial(v[kJTE], v[kJTR], v[kJRE]);
  v[kJXT_R] = JointPartial(v[kJXT], v[kJXR], v[kJTR]);
  v[kJXE_TR] = JointPartial(v[kJXE_R], v[kJXT_R], v[kJTE_R]);
}

bool ReachesObserved(double random, double observed, bool absFlag) {
  if (std::isnan(random)) return true;
  return IsLargerThanOrEqual(random, observed, 1, absFlag);
}

bool PermTest_FunctionalPhyl_Correl(PermTest_FunctionalPhyl_Correl_Input* in) {
  HandleEventInfoWhere("PermTest_FunctionalPhyl_Correl");
  if (!in) return false;
  if (!Acceptable(*in)) {
    Refuse(*in);
    return false;
  }
  JointTest test(*in);
  test.Run();
  return true;
}
