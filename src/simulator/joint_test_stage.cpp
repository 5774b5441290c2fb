#include "simulator/joint_test_stage.hpp"

#include "functional/community_resemblance.hpp"
#include "groups/belonging.hpp"
#include "resemblance/adjustments.hpp"
#include "resemblance/beals.hpp"
#include "resemblance/distances.hpp"
#include "resemblance/gower.hpp"

namespace {
template <class T>
OwnedMatrix<T> WhenEvaluating(const SimulatorSettings& s, int rows, int cols) {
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
  for (int t = 0; t < traits; ++t) {
    const float w = t < static_cast<int>(s.test.traitWeights.size()) ? s.test.traitWeights[t] : 0.0f;
    selection_[t] = w >= 1.0f && w < 2147483648.0f ? static_cast<int>(w) : 0;
    types_[t] = 3;
  }
  nesting_ = s.test.nesting;
  nesting_.resize(otus, 0);

  // No phylogeny and no intermediate file: those fields keep their defaults.
  JointTestInputs in;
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
  JointTestOptions o;
  o.iterations = s.permutations;
  o.communityResemblance = static_cast<CommunityResemblanceOption>(s.test.reseOpt);
  o.correlation = static_cast<CorrelationMeasure>(s.test.corrMeasure);
  o.overfitFactor = s.test.overfitFactor;
  o.sqrtRaoTraits = true;
  o.restriction = static_cast<PermutationRestriction>(s.test.restrictPermutation);
  o.keepOutputs = true;
  o.twoTailed = s.test.twoTailed;
  record_ = JointTestRecord(in, o);
}

void JointTestStage::Evaluate(const SimulatorData& data, const Assembly& a, bool traitsChanged) {
  const SimulatorSettings& s = settings_;
  const int otus = s.otus, sites = s.sites, traits = s.traits;
  const int predictors = data.predictors;
  if (traitsChanged) {
    std::vector<float> weights = s.test.traitWeights;
    weights.resize(traits, 0.0f);
    GowerMV(otus, traits, types_, data.B, Sb_, nullptr, weights.data());
    if (s.test.fuzzy == 3) FuzzyBelonging(otus, otus, Sb_.get(), nullptr, U_.get(), false);
    else CrispBelonging(otus, otus, nullptr, U_.get());
  }
  double** rel = a.relative();
  BealsSmoothing(sites, otus, rel, rel, Y_, s.test.bealsIncludeTarget, 1, false);
  BealsSmoothing(sites, otus, rel, rel, Z_, s.test.bealsIncludeTarget, 2, true);
  for (int c = 0; c < sites; ++c)
    for (int k = 0; k < predictors; ++k) Esel_[c][k] = s.predictorSelection[k] == 1 ? a.E()[k][c] : 0.0;
  CorrAdj(sites, predictors, Esel_.get(), Esel_.get());
  EucliDist(sites, predictors, Esel_.get(), DE_.get());
  NominalReseNonHier(sites, otus, Y_.get(), DY_.get(), s.test.reseOpt);
  NominalReseNonHier(sites, otus, Z_.get(), DZ_.get(), s.test.reseOpt);
  record_.B = data.B;
  record_.W = rel;
  test_(&record_);
}
