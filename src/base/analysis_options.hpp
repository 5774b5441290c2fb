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

template <class E>
constexpr int OptionCode(E e) {
  return static_cast<int>(e);
}
