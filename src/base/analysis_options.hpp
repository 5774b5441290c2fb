// The options of the trait-based analyses (the functional analysis, the
// trait-subset ranking and the tests that later analyses share) as enums.
// Each enumerator carries the number the settings dialogs, the track file and
// the option-text tables (base/option_text.hpp) use for it, so that
// OptionCode(e) gives that number back: the text of a value is
// OptionText(table, OptionCode(e) - 1) where the table is indexed from 1.
#pragma once

// Correlation between matrices (opt_ro).
enum class CorrelationMeasure { kMantel = 1, kProcrustes = 2, kRV = 3 };
// Trait-based approach (traitBasedOpt).
enum class TraitBasedApproach { kTypeComposition = 1, kTraitAverages = 2, kPlainComposition = 3 };
// Pooling of OTUs into types (poolCSTopt).
enum class OtuPooling { kNone = 0, kMonothetic = 1, kPolythetic = 2 };
// Resemblance between OTUs (reseCSTopt).
enum class OtuResemblance { kGower = 1, kEuclidean = 2 };
// Fuzzy transformation (fuzzy).
enum class FuzzyMode { kCrisp = 0, kGlobal = 1, kPairwise = 2, kBelonging = 3 };
// Restriction of the permutations of the null model (optRestrictPermutNullModel).
enum class PermutationRestriction { kNone = 0, kWithinNesting = 1 };
// Which OTUs the permutations of OTUs exchange when selected traits have
// missing values: only OTUs of the same pattern of missing traits (what was
// not observed stays in place), or every OTU (each OTU exchangeable).
enum class MissingValuePermutation { kWithinPatterns = 0, kAcrossPatterns = 1 };
// Resemblance between communities (rese_opt).
enum class CommunityResemblanceOption {
  kInformationRows = 1,
  kInformationMutual = 2,
  kCrossProductUncentred = 3,
  kCrossProductCentred = 4,
  kCorrelation = 5,
  kEuclidean = 6,
  kRelativeEuclidean = 7,
  kAbsoluteValue = 8,
  kRelativeAbsoluteValue = 9,
  kChord = 10
};

// The rules of the community resemblance options, written once. Each is false
// for a value outside 1 to 10 (a record that was never set, or a code read
// from a file).
//
// The scaled cross products, uncentred (3) and centred (4): similarities that
// the clustering, the ordination and the ranking of ecosystem variables turn
// into squared distances (ProdToSqDist).
constexpr bool IsCrossProduct(CommunityResemblanceOption o) {
  return o == CommunityResemblanceOption::kCrossProductUncentred ||
         o == CommunityResemblanceOption::kCrossProductCentred;
}
// The correlation (5): a similarity from -1 to 1 (CorrToSqDist).
constexpr bool IsCorrelation(CommunityResemblanceOption o) { return o == CommunityResemblanceOption::kCorrelation; }
// The "relative" options (7, 9): the rows are divided by their totals before
// the Euclidean distance or the absolute value function.
constexpr bool DividesByTotals(CommunityResemblanceOption o) {
  return o == CommunityResemblanceOption::kRelativeEuclidean ||
         o == CommunityResemblanceOption::kRelativeAbsoluteValue;
}
// The options whose result the per-level resemblance leaves in its second
// matrix R2 (5, 10): the correlation and the chord distance, both computed on
// rows scaled to unit length.
constexpr bool KeepsSecondMatrix(CommunityResemblanceOption o) {
  return o == CommunityResemblanceOption::kCorrelation || o == CommunityResemblanceOption::kChord;
}
// The squared distances (6, 7, 10): squared Euclidean and squared chord
// distances, printed as their square roots.
constexpr bool IsSquaredDistance(CommunityResemblanceOption o) {
  return o == CommunityResemblanceOption::kEuclidean || o == CommunityResemblanceOption::kRelativeEuclidean ||
         o == CommunityResemblanceOption::kChord;
}
// The dissimilarities (1, 2, 6 to 10): every option but the cross products
// and the correlation.
constexpr bool IsDissimilarity(CommunityResemblanceOption o) {
  const int c = static_cast<int>(o);
  return c >= 1 && c <= 10 && !IsCrossProduct(o) && !IsCorrelation(o);
}
// The code of the resemblance dispatcher (resemblance/dispatcher.hpp) that
// computes the option between the rows of a plain matrix: 1 the cross product
// (3), 2 the absolute value function (8), 3 the Euclidean distance (6), 17 the
// correlation (5), 18 the chord distance (10); 0, which computes nothing, for
// the options the dispatcher has no code for (1, 2, 4, 7, 9); 1 for a value
// outside 1 to 10.
constexpr int DispatcherCode(CommunityResemblanceOption o) {
  switch (o) {
    case CommunityResemblanceOption::kInformationRows:
    case CommunityResemblanceOption::kInformationMutual:
    case CommunityResemblanceOption::kCrossProductCentred:
    case CommunityResemblanceOption::kRelativeEuclidean:
    case CommunityResemblanceOption::kRelativeAbsoluteValue: return 0;
    case CommunityResemblanceOption::kCrossProductUncentred: return 1;
    case CommunityResemblanceOption::kCorrelation: return 17;
    case CommunityResemblanceOption::kEuclidean: return 3;
    case CommunityResemblanceOption::kAbsoluteValue: return 2;
    case CommunityResemblanceOption::kChord: return 18;
  }
  return 1;
}
// The kind of the ecosystem variables (optEnvVarType).
enum class EcosystemKind {
  kQuantitativeSameUnits = 1,
  kQuantitativeDifferentUnits = 2,
  kQualitative = 3,
  kBinary = 4,
  kMixed = 5
};
// What the phylogeny matrix holds (phylogenyMatrixType).
enum class PhylogenyMatrixType { kNone = 0, kSimilarities = 1, kNominalVariables = 2, kDissimilarities = 3 };
// Dissimilarity between groups of communities (groupDissMeth).
enum class GroupDissimilarityMethod { kAverage = 1, kNearestNeighbour = 2, kBetweenSquares = 3, kSquaresRatio = 4 };
// Partition of the community data (part).
enum class DataPartition { kMixed = 1, kQuantitative = 2, kQualitative = 3 };
// Clustering method (clusMeth, clusMethPoolCSTs), its text clusMethInfo[code]:
// 0 none (the types are the user's groups).
enum class ClusteringMethod {
  kNone = 0,
  kSingleLinkage = 1,
  kCompleteLinkage = 2,
  kSumOfSquares = 3,
  kAverageUpgma = 4,
  kAverageWpgma = 5
};
// Transformation of the ecosystem variables (envVecTrOpt), its text
// vecTrOptInfo[code].
enum class VectorTransformation {
  kNone = 0,
  kCentreRows = 1,
  kCentreColumns = 2,
  kNormaliseRows = 3,
  kNormaliseColumns = 4,
  kCentreAndNormaliseRows = 5,
  kCentreAndNormaliseColumns = 6
};
// Null model of the randomizations (empir_opt).
enum class NullModel {
  kRandomComposition = 1,
  kRandomTaxon = 2,
  kRandomPartition = 3,
  kRandomLocation = 4,
  kCompositionAndLocation = 5
};
// Null frequency distributions a randomization collects (doDistrib).
enum class NullDistributions { kNone = 0, kNominalResemblances = 1, kStructureFunction = 2 };
// Resemblances an analysis of the community groups takes (reseTypeOrd,
// reseTypeClus, reseTypeEv, reseTypeRnd, reseTypeERank).
enum class ResemblanceType { kNominal = 1, kPartial = 2, kProbabilities = 3 };
// Redundancy between the levels of the trait hierarchy (redundancyMeth).
enum class RedundancyMethod { kNextLowerLevel = 1, kLevelOne = 2 };

template <class E>
constexpr int OptionCode(E e) {
  return static_cast<int>(e);
}

// The options the trait-based analyses share: the functional analysis
// (FunctionalSettings), the trait-subset ranking (RankingSettings) and the
// joint test of the community assembly simulator (SimulatorTestOptions) hold
// this record, and one console adapter (SessionTraitOptions, ui/
// analysis_inputs.hpp) fills it from the session.
struct TraitOptions {
  TraitBasedApproach approach = TraitBasedApproach::kTypeComposition;  // traitBasedOpt
  bool unitTotalsForDivergence = false;  // optUnitTotalAdjust2: W to unit totals before TDAP
  OtuPooling pooling = OtuPooling::kPolythetic;  // poolCSTopt
  ClusteringMethod typeClusteringMethod = ClusteringMethod::kNone;  // clusMethPoolCSTs, none: the user's groups
  OtuResemblance otuResemblance = OtuResemblance::kGower;  // reseCSTopt
  bool doubleAbsence = true;             // countDoubleAbsence: Gower counts matching absences
  FuzzyMode fuzzy = FuzzyMode::kCrisp;   // fuzzy
  bool fuzzyTaxa = false;                // fuzzyPhyl == 1
  CorrelationMeasure correlation = CorrelationMeasure::kMantel;  // opt_ro
  CommunityResemblanceOption communityResemblance = CommunityResemblanceOption::kEuclidean;  // rese_opt
  double overfitFactor = 2;              // overfitFactorPCARegr
  bool sqrtRaoTraits = true;             // sqrtDissimOpt_RaoTraits
  bool bealsIncludeTarget = true;        // BealsIncludeOpt
};
