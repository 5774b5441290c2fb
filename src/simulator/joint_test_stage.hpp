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
// Every array is allocated once per run. The seam JointTestFunction is the
// test itself: the real one fills the joint test's record and calls it;
// tests put a fake in its place.
#pragma once

#include <vector>

#include "base/arrays.hpp"
#include "simulator/evaluation.hpp"
#include "simulator/run.hpp"
#include "simulator/settings.hpp"

// What the simulator hands to the joint permutation test for one data set
// (views of the stage's arrays; 0-based, communities are the sites).
struct SimulatedTestInputs {
  int nIter = 0;
  int nTraits = 0;
  int* traitSelection = nullptr;  // [nTraits] 1 selected
  int nOTU = 0;                   // also the number of types
  int nTaxa = 0;
  int nEnv = 0;                   // predictors
  int nComm = 0;                  // sites
  float** B = nullptr;            // nOTU x nTraits
  float** Sb = nullptr;           // nOTU x nOTU
  double** E = nullptr;           // nComm x nEnv, the selected and adjusted conditions
  double** U = nullptr;           // nOTU x nOTU
  double** W = nullptr;           // nComm x nOTU, relative (rows to unit sum)
  double** DE = nullptr;
  double** DY = nullptr;
  double** DZ = nullptr;
  double** Y = nullptr;
  double** Z = nullptr;
  int reseOpt = 0;
  int corrMeasure = 1;
  double overfitFactor = 0;
  bool sqrtRaoTraits = true;
  int restrictPermutation = 0;
  int* nesting = nullptr;
  bool twoTailed = false;
  double** T = nullptr;           // output nComm x nTraits
  double** X = nullptr;           // output nComm x nOTU
  double* R = nullptr;            // output nComm, Rao entropy
  double ro[kJointStatistics] = {};    // output, record order
  double prob[kJointStatistics] = {};  // output, record order; not finite: no probability
};

using JointTestFunction = void (*)(SimulatedTestInputs& inputs);

// The real joint permutation test behind the seam.
void JointTestOfRecord(SimulatedTestInputs& inputs);

class JointTestStage : public DataSetTest {
 public:
  // Allocates nothing in simulation mode.
  JointTestStage(const SimulatorSettings& settings, JointTestFunction test);
  void Evaluate(const SimulatorData& data, const Assembly& assembly, bool traitsChanged) override;
  const double* ro() const override { return in_.ro; }
  const double* prob() const override { return in_.prob; }
  double** T() const override { return T_.get(); }
  const double* R() const override { return R_.get(); }

  // The prepared inputs of the last data set (for the tests).
  const SimulatedTestInputs& inputs() const { return in_; }

 private:
  const SimulatorSettings& settings_;
  JointTestFunction test_;
  OwnedVector<int> selection_, types_;
  OwnedMatrix<float> Sb_;
  OwnedMatrix<double> U_, Y_, Z_, Esel_, DE_, DY_, DZ_, T_, X_;
  OwnedVector<double> R_;
  std::vector<int> nesting_;
  SimulatedTestInputs in_;
};
