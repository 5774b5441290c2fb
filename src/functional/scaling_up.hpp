// The functional analysis (trait-based scaling-up from OTUs to communities):
// PFTs_ScalingUp reads the session state as SettingsHierarchy leaves it and
// writes its report to whichPrinda (mode prindaMode).
//
// Order of the run: forced settings and names; the ecosystem resemblance DE;
// the generator seeded with rseed; working copies; trait ranges; the report
// opened and its header written; the composition matrices (W1 unit-summed
// rows, W unit-summed only with optUnitTotalAdjust2, Y and Z by Beals
// smoothing, DY and DZ, the Gini-Simpson index D); the phylogenetic block
// (functional/phylogenetic_block.hpp); the traits of weight > 0 and their
// partial Gower array; E and DE reported; T (always from unit-summed rows)
// and its normalised form; DT; the OTU similarity S; the types: belonging C
// and U, X = W U, Xc = W C, the Rao entropy Rf and FR = D - Rf, the type
// report up to the pooled matrix X; the joint test, statistics and diversity
// report (functional/statistics_report.hpp); the report closed (a failed
// write ends with recovery code 3).
//
// Conventions: 0-based row-pointer matrices; W is communities by OTUs (the
// transpose of cadat); -999 is missing. Resemblance matrices between
// communities hold their upper triangle (and diagonal) and are printed as a
// lower half. S holds its upper triangle and diagonal; its lower triangle is
// 0 until the belonging routine mirrors it.
#pragma once

#include <cstdio>
#include <optional>

#include "base/arrays.hpp"
#include "functional/community_traits.hpp"

// Everything one run builds, handed to the two seams. Owned here and freed
// when the run ends.
struct ScalingUpRun {
  std::FILE* report = nullptr;  // open from the header to the end
  int nComm = 0;                // ncsm
  int nOTU = 0;                 // tcst
  int nTraits = 0;              // nch
  int nEnv = 0;                 // nenv
  int m = 0;                    // traits of weight > 0

  // Copies of the trait attributes; the selection flags (1: weight > 0).
  OwnedVector<int> states, types, selected;
  OwnedVector<float> ranges, weights;

  OwnedMatrix<float> E;          // working copy of env after the DE adjustments
  OwnedMatrix<double> Ed;        // its double copy (the E of the joint test)
  OwnedMatrix<double> DE, DY, DZ, DT;
  OwnedMatrix<double> W;         // raw, or unit-summed with optUnitTotalAdjust2
  std::optional<CommunityWeightedMeans> traitMeans;  // holds W1, the unit-summed rows
  OwnedMatrix<double> Y, Z;      // Beals-smoothed compositions
  OwnedMatrix<float> B;          // plain copy of csm_Float
  OwnedMatrix<float> Bplus;      // B with the columns of weight-0 traits set to 0
  OwnedMatrix<double> T;         // normalised to unit column length after step 13
  OwnedMatrix<float> S;          // OTU similarity, upper triangle and diagonal

  int g = 0;                     // number of types
  OwnedVector<int> typeLabels;   // the distinct type numbers, ascending
  OwnedVector<int> members;      // OTUs of each type
  OwnedMatrix<double> C, U;      // crisp and fuzzy belonging, OTUs by types
  OwnedMatrix<double> X, Xc;     // W U and W C
  OwnedMatrix<float> typeTraits; // average trait matrix, types by traits
  OwnedVector<double> D, Rf, FR; // per community

  // The phylogenetic block fills these (none without a phylogeny).
  OwnedMatrix<double> Q, P, DP;
  OwnedMatrix<float> phylogenyScores;  // OTUs by axes
  int nPhylogenyAxes = 0;
  OwnedVector<double> Rp, PR;          // PR = D - Rp, formed with FR when Rp exists
};

// The two later parts of the run, each in its own unit.
void PhylogeneticBlock(ScalingUpRun& run);          // functional/phylogenetic_block.hpp
void JointTestAndDiversityReport(ScalingUpRun& run);  // functional/statistics_report.hpp

// The run calls them through these pointers (a test may replace them to see
// what the run has built; a null step does nothing). The defaults are the
// steps themselves.
using ScalingUpStep = void (*)(ScalingUpRun&);
struct ScalingUpSeams {
  // After the composition matrices, when includePhylogeny is set.
  ScalingUpStep phylogeneticBlock = &PhylogeneticBlock;
  // After the type report, when there are at least two OTUs and two types.
  ScalingUpStep jointTestAndDiversity = &JointTestAndDiversityReport;
};
extern ScalingUpSeams scalingUpSeams;

void PFTs_ScalingUp();
