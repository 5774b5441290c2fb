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
// The record of the joint test is filled once per run (types = OTUs, no
// phylogeny, no intermediate results, unweighted null model, Rao entropy on
// square-rooted dissimilarities, outputs T, X and R kept) and points at the
// stage's arrays, which are allocated once per run; the test of each data set
// rewrites its results. The seam JointTestFunction is the test itself; tests
// put a fake in its place.
#pragma once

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


 private:
  const SimulatorSettings& settings_;
  JointTestFunction test_;
  OwnedVector<int> selection_, types_;
  OwnedMatrix<float> Sb_;
  OwnedMatrix<double> U_, Y_, Z_, Esel_, DE_, DY_, DZ_, T_, X_;
  OwnedVector<double> R_;
  std::vector<int> nesting_;
  PermTest_FunctionalPhyl_Correl_Input record_;
};
