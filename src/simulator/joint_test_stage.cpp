/*
 * Connects one simulated data set to the joint permutation test. The constructor runs only in
 * evaluation mode. It allocates every matrix once and points the test inputs and options at them.
 * Evaluate rebuilds Sb and U when the traits changed and keeps the sites that have individuals. It
 * fills the smoothed community matrices, the selected conditions and the distances for those rows,
 * then runs the test through test_. Finally it spreads the outputs back to one row per site, with
 * NaN for sites left out.
 */
#include "simulator/joint_test_stage.hpp"

#include <limits>

#include "functional/community_resemblance.hpp"
#include "functional/missing_pattern_groups.hpp"
#include "groups/belonging.hpp"
#include "resemblance/adjustments.hpp"
#include "resemblance/beals.hpp"
#include "resemblance/distances.hpp"
#include "resemblance/gower.hpp"

namespace {
template <class T>
OwnedMatrix<T> WhenEvaluating(const SimulatorSettings& s, int rows, int cols) {
  // Outside evaluation mode each matrix stays empty.
  return s.evaluate ? OwnedMatrix<T>(rows, cols) : OwnedMatrix<T>();
}
}  // namespace

JointTestStage::JointTestStage(const SimulatorSettings& s, JointTestFunction test) : settings_(s), test_(test) {
  if (!s.evaluate) return;
  const int otus = s.otus, sites = s.sites, traits = s.traits;
  const int predictors = static_cast<int>(s.Predictors());
  selection_ = OwnedVector<int>(traits);
  types_ = OwnedVector<int>(traits);
  Sb_ = WhenEvaluating<float>(s, otus, otus);
  U_ = WhenEvaluating<double>(s, otus, otus);
  Y_ = WhenEvaluating<double>(s, sites, otus);
  Z_ = WhenEvaluating<double>(s, sites, otus);
  Esel_ = WhenEvaluating<double>(s, sites, predictors);
  DE_ = WhenEvaluating<double>(s, sites, sites);
  DY_ = WhenEvaluating<double>(s, sites, sites);
  DZ_ = WhenEvaluating<double>(s, sites, sites);
  T_ = WhenEvaluating<double>(s, sites, traits);
  X_ = WhenEvaluating<double>(s, sites, otus);
  R_ = OwnedVector<double>(sites);
  sites_ = sites;
  kept_.reserve(sites);
  keptW_.reserve(sites);
  for (int t = 0; t < traits; ++t) {
    const float w = t < static_cast<int>(s.test.traitWeights.size()) ? s.test.traitWeights[t] : 0.0f;
    // The integer part of the weight. Weights below 1, NaN or at least 2^31 give 0: 2.7 gives 2
    // and 0.5 gives 0.
    selection_[t] = w >= 1.0f && w < 2147483648.0f ? static_cast<int>(w) : 0;
    types_[t] = 3;
  }
  nesting_ = s.test.nesting;
  // Padded with 0, or truncated, to one entry per OTU.
  nesting_.resize(otus, 0);

  // No phylogeny and no intermediate file: those fields keep their defaults.
  // The sites, B and W are each data set's (Evaluate).
  JointTestInputs& in = inputs_;
  in.nTraits = traits;
  in.traitSelection = selection_;
  in.nOTU = otus;
  in.nTypes = otus;
  in.nTaxa = s.test.nTaxa;
  in.nEnv = predictors;
  in.nComm = sites;
  in.Sb = Sb_;
  in.E = Esel_;
  in.U = U_;
  in.DE = DE_;
  in.DY = DY_;
  in.DZ = DZ_;
  in.Y = Y_;
  in.Z = Z_;
  in.nesting = nesting_.data();
  in.T = T_;
  in.X = X_;
  in.R = R_;
  JointTestOptions& o = options_;
  o.iterations = s.permutations;
  o.communityResemblance = s.test.communityResemblance;
  o.correlation = s.test.correlation;
  o.overfitFactor = s.test.overfitFactor;
  o.sqrtRaoTraits = true;
  o.restriction = s.test.restriction;
  o.keepOutputs = true;
  o.twoTailed = s.test.twoTailed;
  // Built once here and rebuilt in Evaluate after each data set's sites, B and W are set.
  record_ = JointTestRecord(in, o);
}

void JointTestStage::Evaluate(const SimulatorData& data, const Assembly& a, bool traitsChanged) {
  const SimulatorSettings& s = settings_;
  const int otus = s.otus, sites = s.sites, traits = s.traits;
  const int predictors = data.predictors;
  if (traitsChanged) {
    std::vector<float> weights = s.test.traitWeights;
    // Zero-padded to one weight per trait before Gower reads them.
    weights.resize(traits, 0.0f);
    GowerMV(otus, traits, types_, data.B, Sb_, nullptr, weights.data());
    if (s.test.fuzzy == FuzzyMode::kBelonging) FuzzyBelonging(otus, otus, Sb_.get(), nullptr, U_.get(), false);
    else CrispBelonging(otus, otus, nullptr, U_.get());
  }
  // The non-empty sites: rows 0 .. n-1 of every site matrix below.
  double** rel = a.relative();
  // Both lists were reserved to the site count, so these push_backs stay within capacity.
  kept_.clear();
  keptW_.clear();
  for (int c = 0; c < sites; ++c) {
    if (a.N()[c] > 0) {
      kept_.push_back(c);
      keptW_.push_back(rel[c]);
    }
  }
  const int n = static_cast<int>(kept_.size());
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  enumerated_ = 0;
  // Too few non-empty sites: every statistic, probability and output becomes NaN, the test is not
  // run and enumerated_ stays 0.
  if (n < kMinTestedSites) {
    for (int k = 0; k < kTraitStatistics; ++k) record_.ro[k] = record_.prob[k] = kNaN;
    for (int c = 0; c < sites; ++c) {
      R_[c] = kNaN;
      for (int t = 0; t < traits; ++t) T_[c][t] = kNaN;
      for (int j = 0; j < otus; ++j) X_[c][j] = kNaN;
    }
    return;
  }
  // W holds pointers to the kept rows of the relative matrix, not copies.
  double** W = keptW_.data();
  BealsSmoothing(n, otus, W, W, Y_, s.test.bealsIncludeTarget, 1, false);
  BealsSmoothing(n, otus, W, W, Z_, s.test.bealsIncludeTarget, 2, true);
  for (int i = 0; i < n; ++i)
    for (int k = 0; k < predictors; ++k) Esel_[i][k] = s.predictorSelection[k] == 1 ? a.E()[k][kept_[i]] : 0.0;
  CorrAdj(n, predictors, Esel_.get(), Esel_.get());
  EucliDist(n, predictors, Esel_.get(), DE_.get());
  NominalReseNonHier(n, otus, Y_.get(), DY_.get(), s.test.communityResemblance);
  NominalReseNonHier(n, otus, Z_.get(), DZ_.get(), s.test.communityResemblance);
  // The test reads only the first n rows of each site matrix.
  inputs_.nComm = n;
  inputs_.B = data.B;
  inputs_.W = W;
  record_ = JointTestRecord(inputs_, options_);
  test_(&record_);
  // The arrangements the test enumerated rather than drew, as it counts them.
  const std::uint64_t lists = JointTestListsUpToIterations(record_);
  // enumerated_ is set only when the test enumerated rather than drew.
  if (JointTestEnumerates(record_, lists)) enumerated_ = lists;
  // Rows of the outputs back to their sites (from the last: kept_[i] >= i),
  // NaN for the sites left out.
  for (int i = n - 1, c = sites - 1; c >= 0; --c) {
    const bool kept = i >= 0 && kept_[i] == c;
    R_[c] = kept ? R_[i] : kNaN;
    for (int t = 0; t < traits; ++t) T_[c][t] = kept ? T_[i][t] : kNaN;
    for (int j = 0; j < otus; ++j) X_[c][j] = kept ? X_[i][j] : kNaN;
    if (kept) --i;
  }
}
