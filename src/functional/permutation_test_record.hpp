// The record through which a caller hands the joint permutation test
// (functional/joint_permutation.hpp) its sizes, matrices and options, and
// receives the observed statistics, their probabilities and, on request,
// copies of the community matrices the test builds. Two callers fill it: the
// functional analysis (PFTs_ScalingUp) and the community assembly simulator.
// The record is a plain aggregate with no operations of its own; the caller
// owns it and every array it points to.
//
// Conventions
// - Matrices are 0-based row-pointer matrices [row][column]; rows are OTUs or
//   communities as each field says. -999 marks a missing value.
// - Inputs are never changed, except that the Rao entropy step copies the
//   upper triangles of Sb and Sf into their lower triangles.
// - ro and prob hold the eleven trait statistics, roPhyl and probPhyl the
//   eleven phylogenetic ones, in the orders of JointStatistic below.
// - A statistic that cannot be computed (no variation, a singular system,
//   fewer observations than it needs) is NaN in ro/roPhyl, and its probability is
//   NaN too; a probability is also NaN when no valid null distribution was
//   drawn (nIter < 1, too few occurrences for the weighted null model). The
//   reports print such values as "NA".
// - Without a phylogeny the phylogenetic statistics are not computed: roPhyl
//   and probPhyl are NaN, and Sf, phylVar and Q may be null.
#pragma once

#include <cstdint>
#include <cstdio>
#include <limits>
#include <vector>

#include "base/analysis_options.hpp"
#include "resemblance/ecosystem_dissimilarity.hpp"

// Positions of the statistics in ro / prob (trait statistics) and in
// roPhyl / probPhyl (phylogenetic statistics).
enum JointTraitStatistic : int {
  kRoXE = 0,
  kRoTE,
  kRoXE_T,
  kRoRE,
  kRoXE_TR,
  kRoTY,
  kRoTZ,
  kRoXY,
  kRoXZ,
  kRoXY_T,
  kRoXZ_T,
  kTraitStatistics
};

enum JointPhylStatistic : int {
  kRoBF = 0,
  kRoFE,
  kRoPE,
  kRoPT,
  kRoPX,
  kRoPX_T,
  kRoTE_P,
  kRoXE_P,
  kRoXE_TP,
  kRoPE_T,
  kRoPE_X,
  kPhylStatistics
};

// What the joint test found of its lists of OTUs, so that the report does
// not count them again: counted once the test has run; the distinct lists
// up to one more than the iterations; the smallest P they allow where they
// are from 2 to the iterations, else NaN.
// A variable of E that the controls of a statistic leave without room: a
// column of E with values at no more communities than the components of
// the controls plus one, or, under RV and Procrustes, E's columns all with
// values at the same communities, no more than the components plus two
// (without controls: two), which leave its residuals one direction.
struct ShortVariableOfE {
  int statistic = 0;    // a position of ro, or kTraitStatistics plus one of roPhyl
  int variable = 0;     // a column of E
  int communities = 0;  // those it has values at, among those the statistic reads
  int needs = 0;        // those the controls need
  bool varies = true;   // whether its values there vary beyond rounding
};

struct JointListsFound {
  bool counted = false;
  std::uint64_t count = 0;
  double smallest = std::numeric_limits<double>::quiet_NaN();
};

struct PermTest_FunctionalPhyl_Correl_Input {
  int nIter = 0;                 // iterations, the observed arrangement counted as the first
  int nTraits = 0;               // traits, columns of B
  int* traitSelection = nullptr; // nTraits entries; a trait takes part where its entry is exactly 1
  int nOTU = 0;                  // OTUs
  int nTypes = 0;                // OTU types, columns of U
  int nTaxa = 0;                 // taxa, columns of Q
  int nEnv = 0;                  // ecological variables, columns of E
  int nComm = 0;                 // communities
  int nPhylVar = 0;              // phylogenetic variables, columns of phylVar
  float** B = nullptr;           // nOTU x nTraits trait values; the OTUs are permuted within the groups of
                                 // the same -999 cells over every column (none in a column that takes no part)
  float** Sb = nullptr;          // nOTU x nOTU trait similarities between OTUs, 0 to 1
  // Sb as the traits give it, -999 at the pairs no trait compares (Sb holds
  // the mean of the others there): the fixed side of the Mantel ro(BF),
  // which leaves those pairs out. Null: Sb.
  float** SbDefinedPairs = nullptr;
  float** phylVar = nullptr;     // nOTU x nPhylVar phylogenetic variables (principal coordinates)
  double** Sf = nullptr;         // nOTU x nOTU phylogenetic resemblances, 0 to 1
  double** E = nullptr;          // nComm x nEnv ecological variables
  double** U = nullptr;          // nOTU x nTypes belonging of OTUs to types
  double** Q = nullptr;          // nOTU x nTaxa belonging of OTUs to taxa
  double** W = nullptr;          // nComm x nOTU composition, as the caller adjusted it
  double** DE = nullptr;         // nComm x nComm resemblances from E
  double** DY = nullptr;         // nComm x nComm resemblances from Y
  double** DZ = nullptr;         // nComm x nComm resemblances from Z
  double** Y = nullptr;          // nComm x nOTU Beals-smoothed composition (mode 1)
  double** Z = nullptr;          // nComm x nOTU smoothed composition (mode 2)
  // The ecosystem variables as the data hold them (nComm x nEnv, the rows
  // of the record's communities), their kinds and the rule E and DE were
  // formed by from them: where some community of an arrangement has no
  // value of T, the statistics on T read E and DE formed again by the rule
  // over the others, as on the data without those communities. Null: E and
  // DE serve every statistic (no community can lack T).
  float** envData = nullptr;
  int* envTypes = nullptr;
  EcosystemRule envRule;
  double ro[kTraitStatistics] = {};
  double roPhyl[kPhylStatistics] = {};
  double prob[kTraitStatistics] = {};
  double probPhyl[kPhylStatistics] = {};
  // Output: the observations of the observed arrangement, pairs of
  // communities under Mantel, communities under RV and Procrustes, for the
  // statistics between communities and for those on T (the pairs DT
  // defines, the communities with a value of T). A statistic with fewer
  // than MinimumObservations (resemblance/partial_correlation.hpp) is NaN.
  // -1 when the test computed nothing.
  int observations = -1;
  int observationsOfT = -1;
  // Output: the partial statistics NaN in the observed arrangement because
  // their controls' components fit a column of a side whatever its values
  // (a variable of E with values in no more communities than those
  // components plus one), in the order of ro and roPhyl.
  bool noRoom[kTraitStatistics] = {};
  bool noRoomPhyl[kPhylStatistics] = {};
  // Output: the variables of E that leave a statistic of noRoom or
  // noRoomPhyl NaN, each with the communities it has values at among those
  // the statistic reads and the communities the controls need.
  std::vector<ShortVariableOfE> shortOfE;
  // Output: the lists of OTUs the test found (JointListsFound).
  JointListsFound listsFound;
  int reseOpt = 0;               // resemblance option between communities (1 to 10)
  int corrMeasure = 0;           // 1 Mantel, 2 Procrustes, 3 RV coefficient
  double overfitFactor = 0;      // limit of the regression on principal components
  bool saveIntermediate = false; // write the intermediate results to rndDataFile
  bool weightedNullModel = false;
  bool phylogeny = false;
  bool SfIsDissimilarity = false;
  bool sqrtRaoTraits = false;
  bool sqrtRaoPhyl = false;
  int restrictPermutation = 0;   // 0 free, 1 within the nesting groups
  int* nesting = nullptr;        // nOTU group labels, read when restrictPermutation is 1
  // Permute OTUs across the patterns of missing selected traits (every OTU
  // exchangeable) instead of within them.
  bool permuteAcrossPatterns = false;
  // A community without any OTU present has no value of T (the caller left
  // out OTUs it could not type); otherwise its T stays 0.
  bool emptyCommunitiesWithoutT = false;
  // nOTU numbers the intermediate results give the OTUs in an arrangement
  // (the caller's own numbering, when it left OTUs out); null: 1 to nOTU.
  const int* otuNumbers = nullptr;
  bool keepOutputs = false;      // copy X, R and Rf into the caller's arrays
  bool twoTailed = false;        // compare absolute values for the simple correlations
  double** T = nullptr;          // output, always: nComm x nTraits column-normalised T
  double** X = nullptr;          // output with keepOutputs: nComm x nTypes
  double** P = nullptr;          // output with phylogeny: nComm x nTaxa
  double* R = nullptr;           // output with keepOutputs: Rao's Q from Sb per community
  double* Rf = nullptr;          // output with keepOutputs and phylogeny: Rao's Q from Sf
  std::FILE* rndDataFile = nullptr;  // open for writing when saveIntermediate is true
};

// What a caller hands the joint test, by name: the sizes and the matrices
// (see the record's fields of the same names), and the options. Both callers
// fill the record through JointTestRecord, so that every field is set in one
// place.
struct JointTestInputs {
  int nTraits = 0, nOTU = 0, nTypes = 0, nTaxa = 0, nEnv = 0, nComm = 0, nPhylVar = 0;
  int* traitSelection = nullptr;
  float** B = nullptr;
  float** Sb = nullptr;
  float** SbDefinedPairs = nullptr;
  float** phylVar = nullptr;
  double** Sf = nullptr;
  double** E = nullptr;
  double** U = nullptr;
  double** Q = nullptr;
  double** P = nullptr;
  double** W = nullptr;
  double** DE = nullptr;
  double** DY = nullptr;
  double** DZ = nullptr;
  double** Y = nullptr;
  double** Z = nullptr;
  float** envData = nullptr;
  int* envTypes = nullptr;
  EcosystemRule envRule;
  int* nesting = nullptr;
  bool emptyCommunitiesWithoutT = false;
  const int* otuNumbers = nullptr;
  // Outputs.
  double** T = nullptr;
  double** X = nullptr;
  double* R = nullptr;
  double* Rf = nullptr;
  std::FILE* rndDataFile = nullptr;
};

struct JointTestOptions {
  int iterations = 0;
  CommunityResemblanceOption communityResemblance = CommunityResemblanceOption::kEuclidean;
  CorrelationMeasure correlation = CorrelationMeasure::kMantel;
  double overfitFactor = 0;
  bool saveIntermediate = false;
  bool weightedNullModel = false;
  bool phylogeny = false;
  bool SfIsDissimilarity = false;
  bool sqrtRaoTraits = false;
  bool sqrtRaoPhyl = false;
  PermutationRestriction restriction = PermutationRestriction::kNone;
  MissingValuePermutation missingPermutation = MissingValuePermutation::kWithinPatterns;
  bool keepOutputs = false;
  bool twoTailed = false;
};

// The record of the inputs and options; its statistics and probabilities
// start at 0 until the test runs.
PermTest_FunctionalPhyl_Correl_Input JointTestRecord(const JointTestInputs& inputs, const JointTestOptions& options);
