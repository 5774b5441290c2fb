// The test stage of the evaluation mode: what the simulator prepares from the
// final state of a data set for the joint permutation test of the
// trait-based scaling-up, and the call of that test. The types are the OTUs
// themselves.
//
// Per data set: trait selection = integer part of each trait weight; the
// OTU similarity Sb = GowerMV over the traits (every trait quantitative, the
// trait weights as Gower weights) for every `fuzzy`; U = FuzzyBelonging of
// Sb (fuzzy 3) or the identity (fuzzy 0); Y and Z = Beals smoothing of the
// relative community matrix (mode 1 without row scaling, mode 2 with);
// the selected conditions = E transposed with the unselected predictor
// columns 0, column-adjusted (CorrAdj); DE = their Euclidean distances;
// DY, DZ = NominalReseNonHier of Y and Z with `reseOpt`. With a trait file
// B is the same for every data set, so Sb and U are made once.
//
// A site left without any individual has no community to describe (its
// relative row is all 0): each data set is tested on its non-empty sites
// only, W, the conditions (adjusted over those sites) and every community
// matrix restricted to them, in site order. The outputs T and R keep one
// row per site, NaN for a site left out. A data set with fewer than three
// non-empty sites is not tested: every statistic and probability is NaN.
//
// The inputs and options of the joint test are set once per run (types =
// OTUs, no phylogeny, no intermediate results, unweighted null model, Rao
// entropy on square-rooted dissimilarities, outputs T, X and R kept) and
// point at the stage's arrays, which are allocated once per run; each data
// set gives its number of non-empty sites, B and the rows of W, and the
// record is filled from them by JointTestRecord before its test. The seam JointTestFunction is the test itself; tests
// put a fake in its place.
#pragma once

#include <cstdint>
#include <vector>

#include "base/arrays.hpp"
#include "functional/permutation_test_record.hpp"
#include "simulator/evaluation.hpp"
#include "simulator/run.hpp"
#include "simulator/settings.hpp"

// The joint permutation test behind the seam: PermTest_FunctionalPhyl_Correl
// (functional/joint_permutation.hpp), or a fake in the tests.
using JointTestFunction = bool (*)(PermTest_FunctionalPhyl_Correl_Input* record);

class JointTestStage : public DataSetTest {
 public:
  // Allocates nothing in simulation mode.
  JointTestStage(const SimulatorSettings& settings, JointTestFunction test);
  void Evaluate(const SimulatorData& data, const Assembly& assembly, bool traitsChanged) override;
  const double* ro() const override { return record_.ro; }
  const double* prob() const override { return record_.prob; }
  double** T() const override { return T_.get(); }
  const double* R() const override { return R_.get(); }
  int sitesLeftOut() const override { return sites_ - static_cast<int>(kept_.size()); }
  std::uint64_t enumeratedArrangements() const override { return enumerated_; }

 private:
  const SimulatorSettings& settings_;
  JointTestFunction test_;
  OwnedVector<int> selection_, types_;
  OwnedMatrix<float> Sb_;
  OwnedMatrix<double> U_, Y_, Z_, Esel_, DE_, DY_, DZ_, T_, X_;
  OwnedVector<double> R_;
  std::vector<int> nesting_;
  int sites_ = 0;
  std::vector<int> kept_;        // the non-empty sites of the data set, in order
  std::vector<double*> keptW_;   // their rows of the relative community matrix
  std::uint64_t enumerated_ = 0; // the arrangements the last test enumerated, 0 when drawn
  JointTestInputs inputs_;
  JointTestOptions options_;
  PermTest_FunctionalPhyl_Correl_Input record_;
};
