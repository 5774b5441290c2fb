// The settings of one functional analysis (FunctionalSettings) and what one
// run of it builds (ScalingUpRun): PFTs_ScalingUp (functional/scaling_up.hpp)
// fills the run, and its two later parts, the phylogenetic block
// (functional/phylogenetic_block.hpp) and the joint test with the statistics
// report (functional/statistics_report.hpp), work on it.
//
// Conventions: those of functional/scaling_up.hpp.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "base/analysis_options.hpp"
#include "base/arrays.hpp"
#include "base/safe_writer.hpp"
#include "functional/community_data.hpp"
#include "functional/community_traits.hpp"

// The settings of one functional analysis: the shared trait-based options
// (TraitOptions) and its own.
struct FunctionalSettings : TraitOptions {
  bool includePhylogeny = false;         // includePhylogeny
  bool sqrtRaoPhylogeny = false;         // sqrtDissimOpt_RaoPhyl
  int typesExamined = 0;                 // nGrPoly[0]
  bool typesAreSpecies = false;          // OTUsTypesAreSpecies
  bool printDetail = false;              // printDetail == 1
  PrintPreferences print;                // sDigits, maxColsPrint
  // The joint permutation test.
  std::uint32_t seed = 0;                // rseed
  int iterations = 0;                    // niter
  bool saveRandomData = false;           // saveRndData == 'y'
  bool weightedNullModel = false;        // optWeightedNullModel
  PermutationRestriction restriction = PermutationRestriction::kNone;  // optRestrictPermutNullModel
  MissingValuePermutation missingPermutation = MissingValuePermutation::kWithinPatterns;
  bool twoTailed = true;                 // twoTailedTestMantel
  // Files and the names the report echoes.
  std::string folder;                    // volumeName
  std::string reportFile;                // whichPrinda
  bool appendReport = false;             // prindaMode "a"
  std::string randomDataFile;            // the random-data file of the joint test
  std::string sessionName;
  std::string formattedDataFile;         // whichFormda
  std::string rawDataFile;               // dataName
};

// Everything one run builds, handed to the two seams. Owned here and freed
// when the run ends.
struct ScalingUpRun {
  const FunctionalSettings* settings = nullptr;  // the run's settings and data
  const CommunityDataView* data = nullptr;
  std::FILE* report = nullptr;  // open from the header to the end
  // The random-data file, when the joint test has opened it: replaced
  // together with the report when the run is complete.
  std::optional<SafeFileWriter> randomData;
  int nComm = 0;                // ncsm
  int nOTU = 0;                 // tcst
  int nTraits = 0;              // nch
  int nEnv = 0;                 // nenv
  int m = 0;                    // traits of weight > 0
  // OTUs without a value for any selected trait, left out of the run (data
  // then views the others); a community left without OTUs has no T.
  int otusLeftOut = 0;
  // The original numbers (from 1) of the OTUs the run works on, when some
  // were left out (empty otherwise).
  std::vector<int> originalOtus;
  // Communities none of whose OTUs is left (every OTU present in them left
  // out), from 0 ascending: no composition, no Rao entropy, no T. The joint
  // test runs over the other communities.
  std::vector<int> emptiedCommunities;
  // The joint test's view of those other communities, filled by
  // FillJointTestRecord when some community is emptied: row pointers into W,
  // Ed, Y, Z, T and P, and DE, DY, DZ between them (E and DE formed over
  // them alone).
  struct KeptCommunities {
    std::vector<double*> W, E, Y, Z, T, P;
    std::vector<float*> envData;  // the data's ecosystem variables
    OwnedMatrix<double> DE, DY, DZ;
  };
  KeptCommunities kept;

  // Copies of the trait attributes; the selection flags (1: weight > 0).
  OwnedVector<int> states, types, selected;
  OwnedVector<int> traitsOfT;   // the selected traits that enter T (not nominal)
  int mT = 0;                   // their number
  OwnedVector<int> varyingOfT;  // those the statistics take (VaryingTraitsOfT)
  bool traitsOfTVary = false;    // some trait of T varies (else every community counts as one with T)
  OwnedVector<float> ranges, weights;

  OwnedMatrix<double> Ed;        // working copy of env after the DE adjustments (the E of the joint test)
  OwnedMatrix<double> DE, DY, DZ, DT;
  OwnedMatrix<double> W;         // raw, or unit-summed with optUnitTotalAdjust2
  std::optional<CommunityWeightedMeans> traitMeans;  // holds W1, the unit-summed rows
  OwnedMatrix<double> Y, Z;      // Beals-smoothed compositions
  OwnedMatrix<float> B;          // plain copy of csm_Float
  OwnedMatrix<float> Bplus;      // B with the columns of weight-0 traits set to 0
  OwnedMatrix<double> T;         // normalised to unit column length after step 13
  OwnedMatrix<float> S;          // OTU similarity, upper triangle and diagonal
  // The pairs of OTUs no selected trait compares: their number, and S as
  // the traits give it (-999 at those pairs; empty when there is none),
  // which the Mantel ro(BF) reads. S itself holds the mean of the others
  // there (FillUndefinedPairs).
  int undefinedOtuPairs = 0;
  OwnedMatrix<float> SOverDefinedPairs;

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
